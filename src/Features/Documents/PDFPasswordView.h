#pragma once

#include "Features/Documents/DocumentToolPage.h"
#include "Features/Documents/PDFPasswordModel.h"

#include <QPointer>
#include <QWidget>

class DocumentImportActionButton;
class PDFPreview;
class ProcessingResultCard;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The screen of the "pdf-password" tool: pick a PDF (a locked one switches to unlocking), type
// the password (twice, with a strength meter, when protecting) or paste it, and get the
// protected or unlocked copy. A thin view over PDFPasswordModel, redrawn on every change; it
// feeds the model the clipboard's text whenever the clipboard changes.
class PDFPasswordView : public DocumentToolView<PDFPasswordModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit PDFPasswordView(PDFPasswordModel* model = nullptr, QWidget* parent = nullptr);

    ProcessingResultCard* resultCard() const { return m_resultCard; }

private:
    void build() override;
    QWidget* buildPasswordCard(QWidget* parent);
    void render() override;
    void renderPasswordCard();
    void renderResult();

    QButtonGroup* m_modes = nullptr;
    DocumentImportActionButton* m_import = nullptr;
    QWidget* m_selection = nullptr;
    QLabel* m_fileName = nullptr;
    QLabel* m_pageCount = nullptr;
    PDFPreview* m_preview = nullptr;
    QLabel* m_cardHeader = nullptr;
    QPushButton* m_paste = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_passwordEye = nullptr;
    QWidget* m_meter = nullptr;
    QLabel* m_strengthTitle = nullptr;
    QWidget* m_strengthBar = nullptr;
    QWidget* m_confirmationRow = nullptr;
    QLineEdit* m_confirmation = nullptr;
    QPushButton* m_confirmationEye = nullptr;
    QWidget* m_validation = nullptr;
    QLabel* m_validationText = nullptr;
    QWidget* m_results = nullptr;
    QVBoxLayout* m_resultsLayout = nullptr;
    ProcessingResultCard* m_resultCard = nullptr;
    std::optional<QString> m_shownResult;
    PDFPasswordMode m_shownResultMode = PDFPasswordMode::Protect;
};
