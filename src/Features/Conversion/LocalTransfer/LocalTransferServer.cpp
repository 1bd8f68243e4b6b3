#include "Features/Conversion/LocalTransfer/LocalTransferServer.h"

#include "Features/Conversion/LocalTransfer/LocalTransferAnswers.h"
#include "Features/Conversion/LocalTransfer/LocalTransferConnection.h"
#include "Features/Conversion/LocalTransfer/LocalTransferRun.h"

#include <QMutexLocker>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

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

namespace {

QHostAddress peerAddress(int descriptor)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr*>(&address));
}

// Tells a client that spoke while every slot (or its peer's share) is taken to come back
// later. What it sent so far is read first: closing over unread bytes would reset the
// connection and could take the answer with it.
void refuseAsBusy(int descriptor)
{
    char sink[4096];
    for (int i = 0; i < 16 && ::recv(descriptor, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
    }
    const QByteArray busy = LocalTransferAnswers::busy();
    (void)::send(descriptor, busy.constData(), size_t(busy.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(descriptor, SHUT_WR);
    ::close(descriptor);
}

} // namespace

LocalTransferServer::LocalTransferServer(QString shareBoxPath, LocalTransferLimits limits, QObject* parent)
    : QObject(parent), m_shareBoxPath(std::move(shareBoxPath)), m_limits(limits)
{
}

LocalTransferServer::~LocalTransferServer()
{
    close();
    // Each worker goes with its thread, and its connections with it: they remove their
    // unfinished staging files and give their slots back on their own thread.
    for (QThread* thread : std::as_const(m_threads)) {
        thread->quit();
        thread->wait();
    }
    qDeleteAll(m_threads);
}

void LocalTransferServer::startWorkers()
{
    if (!m_threads.isEmpty())
        return;
    for (int i = 0; i < std::max(1, m_limits.workerThreads); ++i) {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("local-transfer-worker-%1").arg(i));
        auto* worker = new QObject;
        worker->moveToThread(thread);
        connect(thread, &QThread::finished, worker, &QObject::deleteLater);
        thread->start();
        m_threads.append(thread);
        m_workers.append(worker);
    }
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
    startWorkers();
    const quint16 bound = m_listener->serverPort();
    LocalTransferRequestReader::Access access;
    access.host = address + u':' + QString::number(bound);
    access.token = token;
    m_run = std::make_shared<LocalTransferRun>(std::move(shareBox), access, m_limits);
    emit listening(generation, true, bound, {});
}

void LocalTransferServer::close()
{
    while (!m_waiting.isEmpty())
        dropWaiting(0);
    if (!m_listener)
        return;
    m_listener->close();
    delete m_listener;
    m_listener = nullptr;
    m_run.reset();
}

void LocalTransferServer::accept(int descriptor)
{
    if (!m_run) {
        ::close(descriptor);
        return;
    }
    // A newcomer is never turned away for sockets that have said nothing.
    if (m_waiting.size() >= std::max(1, m_limits.maxConnections))
        dropWaiting(evictionCandidate());
    Waiting waiting;
    waiting.descriptor = descriptor;
    waiting.peer = peerAddress(descriptor);
    waiting.notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    waiting.deadline = new QTimer(this);
    waiting.deadline->setSingleShot(true);
    connect(waiting.notifier, &QSocketNotifier::activated, this, [this, descriptor] { spoke(descriptor); });
    connect(waiting.deadline, &QTimer::timeout, this, [this, descriptor] {
        for (qsizetype i = 0; i < m_waiting.size(); ++i)
            if (m_waiting[i].descriptor == descriptor)
                return dropWaiting(i);
    });
    waiting.deadline->start(m_limits.firstByteDeadlineMs);
    m_waiting.append(waiting);
}

void LocalTransferServer::spoke(int descriptor)
{
    qsizetype index = 0;
    while (index < m_waiting.size() && m_waiting[index].descriptor != descriptor)
        ++index;
    if (index == m_waiting.size())
        return;
    const Waiting waiting = m_waiting.takeAt(index);
    // Disabled at once, deleted later: this runs inside the notifier's own signal.
    waiting.notifier->setEnabled(false);
    waiting.notifier->deleteLater();
    waiting.deadline->stop();
    waiting.deadline->deleteLater();
    if (!m_run || !takeSlot(waiting.peer)) {
        refuseAsBusy(descriptor);
        return;
    }
    QObject* worker = m_workers[m_nextWorker];
    m_nextWorker = (m_nextWorker + 1) % m_workers.size();
    const std::shared_ptr<LocalTransferRun> run = m_run;
    const QHostAddress peer = waiting.peer;
    QMetaObject::invokeMethod(
        worker,
        [this, worker, descriptor, peer, run] { new LocalTransferConnection(descriptor, peer, run, this, worker); },
        Qt::QueuedConnection);
}

void LocalTransferServer::dropWaiting(qsizetype index)
{
    const Waiting waiting = m_waiting.takeAt(index);
    waiting.notifier->setEnabled(false);
    waiting.notifier->deleteLater();
    waiting.deadline->stop();
    waiting.deadline->deleteLater();
    ::close(waiting.descriptor);
}

qsizetype LocalTransferServer::evictionCandidate() const
{
    QHash<QHostAddress, int> counts;
    for (const Waiting& waiting : m_waiting)
        ++counts[waiting.peer];
    qsizetype chosen = 0;
    for (qsizetype i = 1; i < m_waiting.size(); ++i)
        if (counts.value(m_waiting[i].peer) > counts.value(m_waiting[chosen].peer))
            chosen = i;
    return chosen;
}

bool LocalTransferServer::takeSlot(const QHostAddress& peer)
{
    const QMutexLocker lock(&m_slotsMutex);
    int& held = m_slotsByPeer[peer];
    if (m_slotsTaken >= m_limits.maxConnections || held >= m_limits.maxConnectionsPerPeer) {
        if (held == 0)
            m_slotsByPeer.remove(peer);
        return false;
    }
    ++held;
    ++m_slotsTaken;
    return true;
}

void LocalTransferServer::releaseSlot(const QHostAddress& peer)
{
    const QMutexLocker lock(&m_slotsMutex);
    --m_slotsTaken;
    const auto held = m_slotsByPeer.find(peer);
    if (held != m_slotsByPeer.end() && --*held <= 0)
        m_slotsByPeer.erase(held);
}
