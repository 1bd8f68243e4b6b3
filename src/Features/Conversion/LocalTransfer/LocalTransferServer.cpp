#include "Features/Conversion/LocalTransfer/LocalTransferServer.h"

#include "Features/Conversion/LocalTransfer/LocalTransferAnswers.h"
#include "Features/Conversion/LocalTransfer/LocalTransferConnection.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstring>
#include <sys/statvfs.h>

LocalTransferServer::LocalTransferServer(QString shareBoxPath, LocalTransferLimits limits, QObject* parent)
    : QObject(parent), m_shareBoxPath(std::move(shareBoxPath)), m_limits(limits)
{
}

LocalTransferServer::~LocalTransferServer()
{
    // Connections are children: they go first and remove their unfinished staging files.
    const auto connections = findChildren<LocalTransferConnection*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(connections);
}

void LocalTransferServer::listen(quint64 generation, const QString& address, quint16 port, const QByteArray& token)
{
    close();
    m_shareBox = DirectoryHandle::open(m_shareBoxPath);
    if (!m_shareBox.isOpen()) {
        emit listening(generation, false, 0, QString::fromLocal8Bit(strerror(m_shareBox.error())));
        return;
    }
    m_listener = new QTcpServer(this);
    m_listener->setMaxPendingConnections(m_limits.maxConnections);
    if (!m_listener->listen(QHostAddress(address), port)) {
        const QString error = m_listener->errorString();
        delete m_listener;
        m_listener = nullptr;
        emit listening(generation, false, 0, error);
        return;
    }
    const quint16 bound = m_listener->serverPort();
    m_access.host = address + u':' + QString::number(bound);
    m_access.token = token;
    m_quotaUsed = 0;
    connect(m_listener, &QTcpServer::newConnection, this, &LocalTransferServer::accept);
    emit listening(generation, true, bound, {});
}

void LocalTransferServer::close()
{
    if (!m_listener)
        return;
    m_listener->close();
    delete m_listener;
    m_listener = nullptr;
}

void LocalTransferServer::accept()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket* socket = m_listener->nextPendingConnection();
        if (m_connections >= m_limits.maxConnections) {
            // Told plainly instead of left waiting in the queue.
            socket->write(LocalTransferAnswers::busy());
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            continue;
        }
        ++m_connections;
        new LocalTransferConnection(socket, this);
    }
}

bool LocalTransferServer::reserveUpload(qint64 bytes)
{
    if (bytes > m_limits.maxFileBytes || bytes > m_limits.quotaBytesPerRun - m_quotaUsed - m_inFlight)
        return false;
    struct statvfs disk {};
    if (::fstatvfs(m_shareBox.descriptor(), &disk) != 0)
        return false;
    const long double free = static_cast<long double>(disk.f_bavail) * disk.f_frsize;
    if (static_cast<long double>(bytes) + m_inFlight + m_limits.freeSpaceReserveBytes > free)
        return false;
    m_inFlight += bytes;
    return true;
}

void LocalTransferServer::releaseUpload(qint64 bytes, bool stored)
{
    m_inFlight -= bytes;
    if (stored)
        m_quotaUsed += bytes;
}
