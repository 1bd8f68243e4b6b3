#pragma once

#include "Features/Documents/DocumentToolPage.h"
#include "Features/Documents/OrganizerModel.h"

#include <QPointer>
#include <QWidget>

class DocumentImportActionButton;
class PDFPageOrganizerList;
class PDFPagePreviewDialog;
class ProgressCancelRow;
class ProcessingResultCard;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

// The screen of the "pdf-page-organizer" tool: one PDF's pages reordered, turned, duplicated
// and deleted (with a one-step undo) as a grid or a list, and exported as a new PDF. A thin view
// over OrganizerModel, redrawn on every change.
class PDFPageOrganizerView : public DocumentToolView<OrganizerModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit PDFPageOrganizerView(OrganizerModel* model = nullptr, QWidget* parent = nullptr);

    PDFPageOrganizerList* pageList() const { return m_pages; }
    ProcessingResultCard* resultCard() const { return m_result.card; }
    PDFPagePreviewDialog* previewDialog() const;

private:
    void build() override;
    QWidget* buildPageSection(QWidget* parent);
    void pickFile();
    void render() override;
    void renderToolbar();
    void renderResult();
    void renderPreview();

    DocumentImportActionButton* m_import = nullptr;
    QWidget* m_fileSection = nullptr;
    QLabel* m_fileName = nullptr;
    QWidget* m_pageSection = nullptr;
    QPushButton* m_gridMode = nullptr;
    QPushButton* m_listMode = nullptr;
    QPushButton* m_edit = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_selectedCount = nullptr;
    QHBoxLayout* m_chipRow = nullptr;
    QScrollArea* m_chipStrip = nullptr;
    QList<OrganizerQuickSelection> m_shownChips;
    QPushButton* m_rotateAll = nullptr;
    QPushButton* m_rotateSelected = nullptr;
    QPushButton* m_duplicate = nullptr;
    QPushButton* m_delete = nullptr;
    QLabel* m_keepOneNote = nullptr;
    QLabel* m_carryOverNotice = nullptr;
    QPushButton* m_undo = nullptr;
    PDFPageOrganizerList* m_pages = nullptr;
    ProgressCancelRow* m_progressRow = nullptr;
    DocumentToolPage::ResultPlace m_result;
    QPointer<PDFPagePreviewDialog> m_preview;
};
