#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/CancellationToken.h"
#include "Features/Conversion/LocalTransfer/LocalTransferLimits.h"
#include "Features/Conversion/LocalTransfer/LocalTransferShareBox.h"
#include "Platform/Network/NetworkAddresses.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class LocalTransferService;
class PowerInhibitor;
class QTemporaryDir;
class TrashMover;

// The transfer screen without its widgets: the server switch, the address (a choice when the
// machine has several) and its QR code, the share box with its adds, imports and removals,
// and the received files. Copies run on workers; every change ends with stateChanged().
class LocalTransferModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("local-transfer");

    struct State {
        bool running = false;
        bool starting = false;
        bool keepsAwake = false;
        QString address; // the address to open, empty while stopped
        QImage qrCode;   // of `address`; null while it is empty
        QStringList receivedFiles;
        std::optional<QString> errorMessage;
        QList<LocalTransferShareBox::Entry> sharedFiles;
        bool importing = false;
        QString importProgressText;
        bool confirmingClear = false;
        QList<NetworkInterfaceAddress> addressChoices;
        int chosenAddress = 0;
        QString shareBoxPath; // empty when no folder could be made
    };

    struct Environment {
        std::shared_ptr<NetworkAddressSource> addresses;
        std::shared_ptr<PowerInhibitor> inhibitor; // null: nothing keeps the display on
        quint16 port = 8080;
        LocalTransferLimits limits;
        QString appDataFolder; // where "LAN Share" is made
        std::function<TrashMover()> trash;
        std::function<void(const QString&)> copyText;
        static Environment live();
    };

    explicit LocalTransferModel(Environment environment, QObject* parent = nullptr);
    ~LocalTransferModel() override;

    const State& state() const { return m_state; }
    LocalTransferService& service() { return *m_service; }

    void start();
    void stop();
    // Picks another of the addresses; a running server moves to it (with a new token).
    void chooseAddress(int index);
    void copyAddress();
    void dismissError();

    void refreshShareBox();
    void addFiles(const QStringList& paths);
    void importMedia(const QList<PhotoPickerItemPtr>& items);
    void deleteSharedFile(const QString& path);
    // Emptying asks first: the screen confirms or cancels.
    void requestClear();
    void confirmClear();
    void cancelClear();

    // The address as a QR code, level M, 5 pixels a module; null for an empty text.
    static QImage qrCode(const QString& text);
    static QString fileIconName(const QString& path) { return LocalTransferShareBox::iconName(path); }

signals:
    // A batch of adds or imports has ended (tests wait for it).
    void copiesFinished();

private:
    void serviceChanged();
    void showImportProgress(qint64 number, qint64 count);
    void finishCopies(const std::optional<QList<LocalTransferShareBox::Added>>& added);
    void setError(const QString& message);
    QString removeEntry(const QString& path);

    Environment m_environment;
    std::shared_ptr<QTemporaryDir> m_temporaryShareBox;
    std::optional<LocalTransferShareBox> m_shareBox;
    LocalTransferService* m_service = nullptr;
    State m_state;
    int m_importsRunning = 0;
    CancellationToken m_importCancel;
};
