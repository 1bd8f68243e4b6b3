#pragma once

#include "Features/Documents/DocumentToolPage.h"
#include "Features/Documents/PDFCompressionModel.h"

#include <QPointer>
#include <QWidget>

class DocumentImportActionButton;
class ProcessingResultCard;
class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The screen of the "pdf-compress" tool: pick a PDF, choose a level or a scene preset, compress
// with a page counter, and see the result with its savings. A thin view over
// PDFCompressionModel, redrawn on every change.
class PDFCompressionView : public DocumentToolView<PDFCompressionModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit PDFCompressionView(PDFCompressionModel* model = nullptr, QWidget* parent = nullptr);

    ProcessingResultCard* resultCard() const { return m_resultCard; }
    QWidget* previewWindow() const { return m_preview; }

private:
    void build() override;
    QWidget* buildOptions(QWidget* parent);
    QWidget* buildProgress(QWidget* parent);
    void render() override;
    void renderResult();
    QWidget* buildSavingsPanel(const PDFCompressionResult& result, QWidget* parent);

    DocumentImportActionButton* m_import = nullptr;
    QWidget* m_selection = nullptr;
    QLabel* m_fileName = nullptr;
    QLabel* m_fileSize = nullptr;
    QList<QPushButton*> m_chips;
    QButtonGroup* m_levels = nullptr;
    QLabel* m_guidance = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_pageCounter = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QWidget* m_results = nullptr;
    QVBoxLayout* m_resultsLayout = nullptr;
    ProcessingResultCard* m_resultCard = nullptr;
    std::optional<PDFCompressionResult> m_shownResult;
    QPointer<QWidget> m_preview;
};
