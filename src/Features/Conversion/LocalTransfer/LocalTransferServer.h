#pragma once

#include "Features/Conversion/LocalTransfer/LocalTransferLimits.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>

class LocalTransferListener;
class LocalTransferRun;

// The listening side of the transfer server. Lives on the service's worker thread with all
// its connections; the service talks to it by queued calls and hears from it by signals.
class LocalTransferServer : public QObject {
    Q_OBJECT
public:
    LocalTransferServer(QString shareBoxPath, LocalTransferLimits limits, QObject* parent = nullptr);
    ~LocalTransferServer() override;

    // For the connections.
    void announceReceived(const QString& path) { emit fileReceived(path); }
    void releaseSlot(const QHostAddress& peer);

public slots:
    // Listens on `address`:`port` (0 picks a free port) for requests carrying `token`.
    void listen(quint64 generation, const QString& address, quint16 port, const QByteArray& token);
    // Stops listening; connections already accepted end after their answers.
    void close();

signals:
    // The outcome of listen(): the port really bound, or the system's reason.
    void listening(quint64 generation, bool ok, quint16 port, const QString& error);
    void fileReceived(const QString& path);

private:
    void accept(int descriptor);

    QString m_shareBoxPath;
    LocalTransferLimits m_limits;
    LocalTransferListener* m_listener = nullptr;
    std::shared_ptr<LocalTransferRun> m_run;
    int m_connections = 0;
};
