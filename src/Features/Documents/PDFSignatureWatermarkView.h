#pragma once

#include "Features/Documents/DocumentToolPage.h"
#include "Features/Documents/PDFSignatureWatermarkModel.h"
#include "Shared/Components/ToolScreen.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class DocumentImportActionButton;
class PDFWatermarkLivePreview;
class ProcessingResultCard;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class SignaturePad;

// The screen of the "pdf-signature-watermark" tool: import a PDF, type a watermark with its
// options, add a drawn, picked or saved signature, place it on the live preview and export a
// stamped copy. A thin view over PDFSignatureWatermarkModel, redrawn on every change.
class PDFSignatureWatermarkView : public ToolScreenView<PDFSignatureWatermarkModel> {
    Q_OBJECT
public:
    explicit PDFSignatureWatermarkView(QWidget* parent = nullptr);
    // A model of the caller's (tests); the view takes ownership. `filePicker` stands in for the
    // file dialog (empty: cancelled).
    PDFSignatureWatermarkView(PDFSignatureWatermarkModel* model, std::function<QString(QWidget*)> filePicker,
                              QWidget* parent = nullptr);

    PDFWatermarkLivePreview* preview() const { return m_preview; }
    ProcessingResultCard* resultCard() const { return m_result.card; }
    SignaturePad* signaturePad() const;

private:
    void build() override;
    QWidget* buildWatermarkSection(QWidget* parent);
    QWidget* buildOptionsCard(QWidget* parent);
    QWidget* buildSignatureButtons(QWidget* parent);
    QWidget* buildSignatureCard(QWidget* parent);
    void pickFile();
    void openPad();
    void render() override;
    void renderChips();
    void renderOptions();
    void renderSignature();
    void renderResult();

    std::function<QString(QWidget*)> m_filePicker;
    DocumentImportActionButton* m_import = nullptr;
    QWidget* m_working = nullptr;
    QLabel* m_fileName = nullptr;
    PDFWatermarkLivePreview* m_preview = nullptr;
    QLineEdit* m_watermarkField = nullptr;
    QList<QPushButton*> m_chips;
    QWidget* m_options = nullptr;
    QButtonGroup* m_positions = nullptr;
    QList<QPushButton*> m_swatches;
    QSlider* m_sizeSlider = nullptr;
    QLabel* m_sizeValue = nullptr;
    QSlider* m_opacitySlider = nullptr;
    QLabel* m_opacityValue = nullptr;
    QCheckBox* m_everyPage = nullptr;
    QPushButton* m_drawButton = nullptr;
    QPushButton* m_savedButton = nullptr;
    QWidget* m_signatureCard = nullptr;
    QLabel* m_thumbnail = nullptr;
    QWidget* m_customRow = nullptr;
    QCheckBox* m_lastPageOnly = nullptr;
    QLabel* m_progress = nullptr;
    QWidget* m_results = nullptr;
    DocumentToolPage::ResultPlace m_result;
    QPointer<SignaturePad> m_pad;
};
