#include "Features/Conversion/LocalTransfer/LocalTransferServer.h"

#include "Features/Conversion/LocalTransfer/LocalTransferAnswers.h"
#include "Features/Conversion/LocalTransfer/LocalTransferConnection.h"
#include "Features/Conversion/LocalTransfer/LocalTransferRun.h"

#include <QTcpServer>

#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <unistd.h>

// Hands over accepted descriptors as they are: the connections speak to the socket themselves.
class LocalTransferListener : public QTcpServer {
public:
    LocalTransferListener(std::function<void(int)> accepted, QObject* parent)
        : QTcpServer(parent), m_accepted(std::move(accepted))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_accepted(int(descriptor)); }

private:
    std::function<void(int)> m_accepted;
};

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
    DirectoryHandle shareBox = DirectoryHandle::open(m_shareBoxPath);
    if (!shareBox.isOpen()) {
        emit listening(generation, false, 0, QString::fromLocal8Bit(strerror(shareBox.error())));
        return;
    }
    m_listener = new LocalTransferListener([this](int descriptor) { accept(descriptor); }, this);
    if (!m_listener->listen(QHostAddress(address), port)) {
        const QString error = m_listener->errorString();
        delete m_listener;
        m_listener = nullptr;
        emit listening(generation, false, 0, error);
        return;
    }
    const quint16 bound = m_listener->serverPort();
    LocalTransferRequestReader::Access access;
    access.host = address + u':' + QString::number(bound);
    access.token = token;
    m_run = std::make_shared<LocalTransferRun>(std::move(shareBox), access, m_limits);
    emit listening(generation, true, bound, {});
}

void LocalTransferServer::close()
{
    if (!m_listener)
        return;
    m_listener->close();
    delete m_listener;
    m_listener = nullptr;
    m_run.reset();
}

void LocalTransferServer::accept(int descriptor)
{
    if (!m_run || m_connections >= m_limits.maxConnections) {
        // Told plainly instead of left waiting.
        const QByteArray busy = LocalTransferAnswers::busy();
        (void)::send(descriptor, busy.constData(), size_t(busy.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(descriptor, SHUT_WR);
        ::close(descriptor);
        return;
    }
    ++m_connections;
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    QHostAddress peer;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        peer = QHostAddress(reinterpret_cast<const sockaddr*>(&address));
    new LocalTransferConnection(descriptor, peer, m_run, this, this);
}

void LocalTransferServer::releaseSlot(const QHostAddress&)
{
    --m_connections;
}
