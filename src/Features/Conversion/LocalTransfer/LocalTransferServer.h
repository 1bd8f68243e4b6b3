#pragma once

#include "Core/Services/DirectoryHandle.h"
#include "Features/Conversion/LocalTransfer/LocalTransferLimits.h"
#include "Features/Conversion/LocalTransfer/LocalTransferRequestReader.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpServer;

// The listening side of the transfer server. Lives on the service's worker thread with all
// its connections; the service talks to it by queued calls and hears from it by signals.
class LocalTransferServer : public QObject {
    Q_OBJECT
public:
    LocalTransferServer(QString shareBoxPath, LocalTransferLimits limits, QObject* parent = nullptr);
    ~LocalTransferServer() override;

    // For the connections (same thread).
    const DirectoryHandle& shareBox() const { return m_shareBox; }
    const LocalTransferLimits& limits() const { return m_limits; }
    const LocalTransferRequestReader::Access& access() const { return m_access; }
    // Holds `bytes` of this run's quota and of the disk's free space for one upload; false
    // when the upload is too large for one of them.
    bool reserveUpload(qint64 bytes);
    // Gives a reservation back; a stored upload keeps its share of the quota.
    void releaseUpload(qint64 bytes, bool stored);
    void announceReceived(const QString& path) { emit fileReceived(path); }
    void connectionClosed() { --m_connections; }
    int connectionCount() const { return m_connections; }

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
    void accept();

    QString m_shareBoxPath;
    LocalTransferLimits m_limits;
    DirectoryHandle m_shareBox;
    QTcpServer* m_listener = nullptr;
    LocalTransferRequestReader::Access m_access;
    int m_connections = 0;
    qint64 m_quotaUsed = 0;
    qint64 m_inFlight = 0;
};
