#pragma once

#include "Features/Conversion/LocalTransfer/LocalTransferLimits.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class LocalTransferServer;
class PowerInhibitor;
class QThread;

// The transfer server as the screen sees it: started and stopped on the GUI thread, listening
// on a thread of its own and serving on a few worker threads, its state published here on the
// GUI thread. Each start binds one
// address only and makes a new access token, which the address carries as its first path
// segment ("http://addr:port/<token>/"); while it runs the session is kept awake.
class LocalTransferService : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 8080;

    struct Options {
        QString shareBoxPath;
        quint16 port = kDefaultPort; // 0: any free port (tests)
        LocalTransferLimits limits;
        std::shared_ptr<PowerInhibitor> inhibitor; // null: the display is not held awake
    };

    explicit LocalTransferService(Options options, QObject* parent = nullptr);
    ~LocalTransferService() override;

    bool isRunning() const { return m_running; }
    bool isStarting() const { return m_starting; }
    // Empty while not running.
    const QString& serverURLString() const { return m_url; }
    // The files uploaded since this object was made, in the order they were stored.
    const QStringList& receivedFiles() const { return m_received; }
    const std::optional<QString>& errorMessage() const { return m_error; }
    // Whether the desktop granted the keep-awake hold of this run.
    bool keepsAwake() const { return m_keepsAwake; }
    const QString& directoryPath() const { return m_options.shareBoxPath; }
    quint16 boundPort() const { return m_boundPort; }
    const QByteArray& token() const { return m_token; }

    // Listens on `address` (dotted IPv4). Does nothing while running or starting.
    void start(const QString& address);
    // Stops listening; transfers already under way end after their answers.
    void stop();
    void setErrorMessage(const std::optional<QString>& message);
    void removeReceivedFile(const QString& path);

    // 128 random bits from the system's generator, as 32 hexadecimal digits.
    static QByteArray makeToken();

signals:
    void stateChanged();
    void fileReceived(const QString& path);

private:
    void listened(quint64 generation, bool ok, quint16 port, const QString& error);
    void received(const QString& path);

    Options m_options;
    QThread* m_thread;
    LocalTransferServer* m_server;
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_starting = false;
    bool m_keepsAwake = false;
    QString m_address;
    QString m_url;
    QByteArray m_token;
    quint16 m_boundPort = 0;
    QStringList m_received;
    std::optional<QString> m_error;
};
