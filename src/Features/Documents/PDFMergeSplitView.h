#pragma once

#include "Features/Documents/DocumentToolPage.h"
#include "Features/Documents/PDFMergeSplitModel.h"

#include <QPointer>
#include <QWidget>

class DocumentImportActionButton;
class MediaImportFeedbackBanner;
class PDFPagePreviewDialog;
class PDFPageStrip;
class ProcessingResultCard;
class ProgressCancelRow;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The screen of the "pdf-merge-split" tool: merge picked PDFs in list order, or split one PDF
// by page ranges chosen on its page strip or typed, and pack the split outputs into a ZIP.
// A thin view over PDFMergeSplitModel, redrawn on every change.
class PDFMergeSplitView : public DocumentToolView<PDFMergeSplitModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit PDFMergeSplitView(PDFMergeSplitModel* model = nullptr, QWidget* parent = nullptr);

    PDFPageStrip* pageStrip() const { return m_strip; }
    ProcessingResultCard* resultCard() const { return m_resultCard; }
    PDFPagePreviewDialog* previewDialog() const;

private:
    void build() override;
    QWidget* buildSplitSection(QWidget* parent);
    void pickFiles();
    void render() override;
    void renderFiles();
    void renderSplitSection();
    void renderResults();
    void renderPreview();

    QButtonGroup* m_modeGroup = nullptr;
    DocumentImportActionButton* m_import = nullptr;
    MediaImportFeedbackBanner* m_feedback = nullptr;
    QWidget* m_files = nullptr;
    QWidget* m_filesHeader = nullptr;
    QLabel* m_filesCount = nullptr;
    QLabel* m_carryOverNotice = nullptr;
    QVBoxLayout* m_fileRows = nullptr;
    QStringList m_shownFiles;
    PDFMergeSplitMode m_shownFilesMode = PDFMergeSplitMode::Merge;
    QWidget* m_split = nullptr;
    QLabel* m_selectionSummary = nullptr;
    QHBoxLayout* m_chipRow = nullptr;
    QList<PDFQuickSelection> m_shownChips;
    PDFPageStrip* m_strip = nullptr;
    QString m_shownStripPath;
    QLineEdit* m_rangesField = nullptr;
    QLabel* m_rangeValidation = nullptr;
    ProgressCancelRow* m_progressRow = nullptr;
    QWidget* m_results = nullptr;
    QVBoxLayout* m_resultsLayout = nullptr;
    ProcessingResultCard* m_resultCard = nullptr;
    QStringList m_shownResults;
    QWidget* m_rangeRows = nullptr;
    QPushButton* m_zipButton = nullptr;
    ProgressCancelRow* m_zipProgressRow = nullptr;
    ProcessingResultCard* m_zipCard = nullptr;
    std::optional<QString> m_shownZip;
    QPointer<PDFPagePreviewDialog> m_preview;
};
