#pragma once

#include "Platform/PhotoPicker/PhotoPicker.h"
#include "Shared/Components/ToolScreen.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class LocalTransferModel;
class QComboBox;
class QLabel;
class QMessageBox;
class PrimaryToolActionButton;
class QPushButton;
class QVBoxLayout;

// The LAN transfer screen: the server switch, the address with its QR code, the share box
// and the files received. Leaving the screen stops the server.
class LocalTransferView : public ToolScreenView<LocalTransferModel> {
    Q_OBJECT
public:
    // Asks for documents to add and answers with their paths (empty when cancelled).
    using FilePicker = std::function<void(QWidget* parent, std::function<void(const QStringList&)> done)>;

    explicit LocalTransferView(QWidget* parent = nullptr);
    // Tests hand in the model and the pickers.
    LocalTransferView(LocalTransferModel* model, std::shared_ptr<PhotoPicker> photoPicker, FilePicker filePicker,
                      QWidget* parent = nullptr);
    ~LocalTransferView() override;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void build() override;
    void render() override;
    void renderRows();
    void renderDialogs();
    void pickPhotos();
    void pickFiles();
    QWidget* fileRow(const QString& path, const QString& name, qint64 size, bool received, QWidget* parent);

    std::shared_ptr<PhotoPicker> m_photoPicker;
    FilePicker m_filePicker;

    QWidget* m_controlCard = nullptr;
    QLabel* m_statusTitle = nullptr;
    QLabel* m_statusDetail = nullptr;
    PrimaryToolActionButton* m_toggle = nullptr;
    QComboBox* m_addressChoice = nullptr;
    QWidget* m_accessCard = nullptr;
    QLabel* m_address = nullptr;
    QLabel* m_qrCode = nullptr;
    QWidget* m_qrBox = nullptr;
    QWidget* m_shareCard = nullptr;
    QLabel* m_shareTitle = nullptr;
    QPushButton* m_clear = nullptr;
    QWidget* m_importRow = nullptr;
    QLabel* m_importText = nullptr;
    QVBoxLayout* m_shareRows = nullptr;
    QWidget* m_shareEmpty = nullptr;
    QWidget* m_receivedCard = nullptr;
    QLabel* m_receivedTitle = nullptr;
    QVBoxLayout* m_receivedRows = nullptr;
    QStringList m_shownShareRows;
    QStringList m_shownReceivedRows;
    QPointer<QMessageBox> m_errorDialog;
    QPointer<QMessageBox> m_clearDialog;
};
