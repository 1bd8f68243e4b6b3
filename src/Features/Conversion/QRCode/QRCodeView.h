#pragma once

#include "Features/Conversion/QRCode/QRCodeModel.h"
#include "Features/Conversion/QRCode/ResultCardSlot.h"
#include "Shared/Components/ToolScreen.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRCodeCameraScannerSheet;
class QVBoxLayout;

// The QR toolbox: a generator card (type, colour, centre picture, input, result) and a scanner
// card (pick a picture, read its codes, act on each). All logic lives in QRCodeModel.
class QRCodeView : public ToolScreenView<QRCodeModel> {
    Q_OBJECT
public:
    // Returns the chosen image file; empty when the dialog was cancelled.
    using FilePicker = std::function<QString(QWidget*)>;
    // Shows the share menu for one text below `anchor`.
    using TextSharer = std::function<void(QWidget*, const QString&)>;

    explicit QRCodeView(QWidget* parent = nullptr, std::shared_ptr<PhotoPicker> picker = nullptr,
                        QRCodeModel::Environment environment = QRCodeModel::Environment::live());

    void setFilePicker(FilePicker picker) { m_filePicker = std::move(picker); }
    void setTextSharer(TextSharer sharer) { m_sharer = std::move(sharer); }
    void setResultCardServices(ProcessingResultCard::Services services)
    {
        m_cardSlot->setServices(std::move(services));
    }
    ProcessingResultCard* resultCard() const { return m_cardSlot->card(); }

private:
    void build() override;
    QWidget* buildGeneratorCard(QWidget* parent);
    QWidget* buildLogoBox(QWidget* parent);
    QWidget* buildScannerCard(QWidget* parent);
    QWidget* decodedRow(int index, const QString& payload, QWidget* parent);
    void pickScanFile();
    void generate();
    void render() override;

    FilePicker m_filePicker;
    TextSharer m_sharer;

    QComboBox* m_typePicker = nullptr;
    QList<QPushButton*> m_paletteButtons;
    QLabel* m_logoThumbnail = nullptr;
    QPushButton* m_logoRemove = nullptr;
    QPushButton* m_logoPick = nullptr;
    QLabel* m_logoNote = nullptr;
    QWidget* m_editorBox = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_wifiBox = nullptr;
    QLineEdit* m_ssid = nullptr;
    QLineEdit* m_password = nullptr;
    ResultCardSlot* m_cardSlot = nullptr;

    QLabel* m_scanMessage = nullptr;
    QLabel* m_actionMessage = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QStringList m_shownRows;
    QPointer<QRCodeCameraScannerSheet> m_cameraSheet;
};
