#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Features/Documents/PDFPageRangeParser.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

enum class PDFMergeSplitMode { Merge, Split };

namespace PDFMergeSplitModes {
QString rawValue(PDFMergeSplitMode mode); // "合并", "拆分"
const QList<PDFMergeSplitMode>& allCases();
} // namespace PDFMergeSplitModes

// The quick choices of the split page selection.
enum class PDFQuickSelection { EachPage, EveryTwoPages, EveryFivePages, OddPages, EvenPages, AllInOne, Clear };

// The merge/split screen without its widgets: picked PDFs copied into a private working folder
// (with their page counts read by the PDF engine off the GUI thread), the merge order, the
// split page selection kept in step with the range text, runs and ZIP packing off the GUI
// thread that outlive the screen and record their outputs, and the screen's texts. Lives on the
// GUI thread.
class PDFMergeSplitModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("pdf-merge-split");

    struct State {
        PDFMergeSplitMode mode = PDFMergeSplitMode::Merge;
        QStringList urls;         // working copies: the merge order, or the one PDF to split
        QList<qint64> pageCounts; // parallel to `urls`; 0 for a copy that does not open
        QStringList names;        // parallel to `urls`: the picked files' own names, unique in the list
        QString rangesText = QStringLiteral("1");
        QSet<qint64> selectedPages;
        // The page count of the PDF being split; none when it does not open.
        std::optional<qint64> splitPageCount;
        QStringList resultURLs;
        // What the outputs shown could not keep of the inputs (bookmarks, links, form fields,
        // restrictions); none when they kept everything.
        std::optional<QString> carryOverNotice;
        QList<PDFPageRange> processedRanges;
        std::optional<QString> zipArchiveURL;
        std::optional<qint64> previewPageIndex; // 0-based
        std::optional<ProcessingError> error;
        MediaImportFeedback importFeedback;
        bool isImporting = false;
        bool isProcessing = false;
        double progress = 0; // 0…1 while processing
        bool isCreatingZip = false;
        double zipProgress = 0;
    };

    using Environment = ToolEnvironment;

    explicit PDFMergeSplitModel(Environment environment, QObject* parent = nullptr);
    ~PDFMergeSplitModel() override;

    const State& state() const { return m_state; }
    QString workingFolderPath() const;

    void setMode(PDFMergeSplitMode mode);
    // Copies the picked files off the GUI thread: appended in merge mode, the first replaces
    // the input in split mode. Files that cannot be copied are left out and counted; when none
    // can, the error names the first.
    void importPDFs(const QStringList& paths);
    // Merge list edits; each clears the results.
    void clearFiles();
    void moveUp(int index);
    void moveDown(int index);
    void removeFile(int index);

    // Split page selection; every edit clears the results.
    void setRangesText(const QString& text);
    void togglePage(qint64 page);
    void quickSelect(PDFQuickSelection selection);
    QList<PDFQuickSelection> quickSelections() const;
    static QString quickSelectionTitle(PDFQuickSelection selection);
    void showPreview(qint64 pageIndex);
    void closePreview();

    bool hasValidSplitRanges() const;
    // The note under the range field, empty when there is none.
    QString rangeValidationMessage() const;
    // The ranges of the current text for the PDF being split; throws ProcessingError.
    QList<PDFPageRange> parseRanges() const;

    // Merges or splits off the GUI thread; ignored while a run is going or the input is loading.
    void process();
    void cancelRun();
    // Packs the split outputs into one ZIP (not recorded); ignored while packing.
    void createZipArchive();
    void cancelZip();
    void dismissError();

    QString importTitle() const;
    QString actionTitle() const;
    QString actionSymbol() const;
    QString filesCountText() const;
    QString pageCountText(int index) const;
    QString selectionSummary() const;
    // "file name, pages a–b" per pair of output and range, paired by position.
    QStringList resultRangeRows() const;

private:
    struct ImportOutcome;
    void finishImport(quint64 generation, const ImportOutcome& outcome);
    void clearResults();
    void inputChanged();
    void setSelection(const QSet<qint64>& pages, const QString& text);
    void syncSelectedPagesFromText();
    // A progress handler for a run that writes `field` while `running` holds.
    std::function<void(qint64, qint64)> progressReporter(double State::*field, bool State::*running);

    Environment m_environment;
    WorkingCopyImport m_copies;
    State m_state;
    quint64 m_importGeneration = 0;
    quint64 m_inputGeneration = 0;
    quint64 m_resultGeneration = 0;
    CancellationToken m_runCancel;
    CancellationToken m_zipCancel;
};
