#pragma once

#include "Core/Services/CancellationToken.h"
#include "Features/Documents/SinglePDFToolModel.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// One page of the organised document: a source page with the turn added to it on export.
struct PDFPageItem {
    QUuid id;
    qint64 originalPageIndex = 0; // 0-based, in the imported document
    int rotationAngle = 0;        // 0, 90, 180 or 270, clockwise
    friend bool operator==(const PDFPageItem&, const PDFPageItem&) = default;
};

// A page taken out by the last deletion, with where it stood just before.
struct DeletedPDFPage {
    int offset = 0;
    PDFPageItem item;
    friend bool operator==(const DeletedPDFPage&, const DeletedPDFPage&) = default;
};

enum class OrganizerViewMode { List, Grid };

namespace OrganizerViewModes {
QString rawValue(OrganizerViewMode mode); // "列表", "宫格"
std::optional<OrganizerViewMode> fromRawValue(QStringView raw);
const QList<OrganizerViewMode>& allCases();
} // namespace OrganizerViewModes

// The chips that replace the page selection by a rule.
enum class OrganizerQuickSelection { All, Odd, Even, Invert, Clear };

// The page organiser without its widgets: one picked PDF copied into a private working folder
// (its pages counted by the PDF engine off the GUI thread), the page list with its selection,
// turns, duplicates, deletions with a one-step undo and moves, and the export off the GUI thread
// (progress, cancel) that outlives the screen and records its output. Every edit of the list
// clears the shown result; selecting does not. Lives on the GUI thread.
class OrganizerModel : public SinglePDFToolModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("pdf-page-organizer");

    // The working copy (`inputURL`) is what every page picture and the export read.
    struct State : SinglePDFSelection {
        qint64 originalPageCount = 0;
        OrganizerViewMode viewMode = OrganizerViewMode::Grid;
        QList<PDFPageItem> items;
        QSet<QUuid> selectedPageIds;
        QList<DeletedPDFPage> recentlyDeletedPages;
        std::optional<PDFPageItem> previewItem;
        std::optional<QString> resultURL;
        // What the output shown could not keep of the source (bookmarks, links, form fields,
        // restrictions); none when it kept everything.
        std::optional<QString> carryOverNotice;
        double progress = 0; // 0…1 while exporting
    };

    using Environment = ToolEnvironment;

    explicit OrganizerModel(Environment environment, QObject* parent = nullptr);

    const State& state() const { return m_state; }

    // Copies the picked PDF off the GUI thread and lists its pages. A file that is not a PDF,
    // has no pages or needs a password leaves the loaded document as it was.
    void importPDF(const QString& path) override;
    // Writes the arrangement as a new PDF off the GUI thread; ignored while one is written.
    void exportPDF();
    void cancelExport();

    void setViewMode(OrganizerViewMode mode);
    void showPreview(const QUuid& id);
    void closePreview();

    // Page operations.
    void toggleSelection(const QUuid& id);
    void quickSelect(OrganizerQuickSelection selection);
    QList<OrganizerQuickSelection> quickSelections() const;
    static QString quickSelectionTitle(OrganizerQuickSelection selection);
    void rotateAllPages();
    void rotateSelectedPages();
    void rotatePage(int position);
    void duplicateSelectedPages();
    void deleteSelectedPages();
    // Refused (nothing changes) when empty, out of range or when no page would be left.
    void deletePages(const QList<int>& positions);
    void undoDeletion();
    void moveEarlier(int position);
    void moveLater(int position);
    // Moves the pages at `positions` (in their order) before the page at `destination`, counted
    // in the list before the move; the list's length puts them at the end.
    void movePages(const QList<int>& positions, int destination);

    // Values the screen shows.
    int selectedCount() const;
    bool hasSelection() const { return selectedCount() > 0; }
    bool allSelected() const;
    bool isSelected(int position) const;
    bool isMoved(int position) const;
    bool isTurned(int position) const;
    QString summaryText() const;
    QString selectedCountText() const;
    QString exportTitle() const;
    static QString positionLabel(int position);
    static QString movedNoteList(qint64 originalPageIndex);
    static QString movedNoteGrid(qint64 originalPageIndex);
    static QString turnedBadgeList(int angle);
    static QString turnedBadgeGrid(int angle);

    static int quarterTurn(int angle) { return (angle + 90) % 360; }

private:
    struct ImportOutcome;
    void listEdited();

    State m_state;
    CancellationToken m_exportCancel;
};
