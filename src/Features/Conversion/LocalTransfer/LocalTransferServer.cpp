/*
 * Accepts connections, reads each request head without blocking and passes the socket to a worker
 * thread. accept() puts a descriptor in m_waiting, pull() feeds its bytes to the reader, and once
 * there is a decision handOver() tries for a slot and dispatch() queues the rest on a worker.
 * Deadlines and makeRoom() remove sockets whose heads stay incomplete. The waiting room is used on
 * the server's thread alone; the slot counts have a mutex because connections release them from
 * other threads. Once pull() returns true, its Waiting is gone and must not be touched.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferServer.h"

#include "Features/Conversion/LocalTransfer/LocalTransferAnswers.h"
#include "Features/Conversion/LocalTransfer/LocalTransferConnection.h"
#include "Features/Conversion/LocalTransfer/LocalTransferRun.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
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
        // Out of descriptors (a flood of connections), the server would stop accepting for
        // good: it tries again a moment later, when some have closed.
        connect(this, &QTcpServer::acceptError, this,
                [this] { QTimer::singleShot(kAcceptRetryMs, this, [this] { resumeAccepting(); }); });
    }

protected:
    // The default would wrap the descriptor in a QTcpSocket. Here the callback receives the bare
    // number and with it the duty to close it.
    void incomingConnection(qintptr descriptor) override { m_accepted(int(descriptor)); }

private:
    static constexpr int kAcceptRetryMs = 100;
    std::function<void(int)> m_accepted;
};

namespace {

QHostAddress peerAddress(int descriptor)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // If the peer cannot be read, the null address stands in, so all such sockets count as one
    // peer.
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr*>(&address));
}

// One read of a head: a browser's head fits in one, a longer one takes a few.
constexpr size_t kHeadReadBytes = 16 * 1024;

} // namespace

struct LocalTransferServer::Waiting {
    Waiting(int descriptor, QHostAddress peer, const LocalTransferRequestReader::Access& access)
        : descriptor(descriptor), peer(std::move(peer)), reader(access)
    {
        since.start();
    }
    // The descriptor stays open here: whoever takes the entry out of the room closes it or passes
    // it on.
    ~Waiting()
    {
        // Deleted later: this may run inside the notifier's or the timer's own signal.
        if (notifier) {
            // Deletion comes later, so the notifier is switched off now; otherwise it could still
            // fire and use a Waiting that no longer exists.
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        if (deadline) {
            deadline->stop();
            deadline->deleteLater();
        }
    }

    int descriptor;
    QHostAddress peer;
    LocalTransferRequestReader reader;
    bool spoke = false; // a byte of the head came
    // Runs from the accept, so the header deadline covers the silence before the first byte as
    // well.
    QElapsedTimer since;
    // Both stay null if the first read in accept() already settles the connection.
    QSocketNotifier* notifier = nullptr;
    QTimer* deadline = nullptr;
};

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
    // The threads have ended by now, which matters twice: a running QThread must not be destroyed,
    // and the connections hold a pointer to this server.
    qDeleteAll(m_threads);
}

void LocalTransferServer::startWorkers()
{
    // The workers are made at the first successful listen and kept through later restarts.
    if (!m_threads.isEmpty())
        return;
    // At least one worker, or dispatch() would divide by zero when it picks the next.
    for (int i = 0; i < std::max(1, m_limits.workerThreads); ++i) {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("local-transfer-worker-%1").arg(i));
        auto* worker = new QObject;
        worker->moveToThread(thread);
        // The worker is deleted on its own thread as that thread finishes, and its child
        // connections with it.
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
    // Read back because port 0 lets the system choose. If it gives 40123, the accepted Host must
    // end in ":40123".
    const quint16 bound = m_listener->serverPort();
    LocalTransferRequestReader::Access access;
    access.host = address + u':' + QString::number(bound);
    access.token = token;
    // Set before control returns to the event loop, which is what delivers new connections, so
    // accept() finds it there.
    m_run = std::make_shared<LocalTransferRun>(std::move(shareBox), access, m_limits);
    emit listening(generation, true, bound, {});
}

void LocalTransferServer::close()
{
    while (!m_waiting.empty())
        dropWaiting(m_waiting.front().get());
    if (!m_listener)
        return;
    m_listener->close();
    delete m_listener;
    m_listener = nullptr;
    // Drops the server's share only; connections being served, or still queued for a worker, hold
    // their own.
    m_run.reset();
}

void LocalTransferServer::accept(int descriptor)
{
    if (!m_run) {
        ::close(descriptor);
        return;
    }
    m_waiting.push_back(std::make_unique<Waiting>(descriptor, peerAddress(descriptor), m_run->access()));
    // This pointer stays good while the vector grows or shrinks around it, because the vector
    // moves only the owning pointers.
    Waiting* waiting = m_waiting.back().get();
    // Its head may have come with it: then it never waits. Read now, too, because the listener
    // takes every connection queued before the room's sockets get their turn to be read.
    if (pull(waiting))
        return;
    waiting->notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    waiting->deadline = new QTimer(this);
    waiting->deadline->setSingleShot(true);
    connect(waiting->notifier, &QSocketNotifier::activated, this, [this, waiting] { pull(waiting); });
    connect(waiting->deadline, &QTimer::timeout, this, [this, waiting] { dropWaiting(waiting); });
    // A client that has sent part of its head gets the header deadline; a silent one gets the
    // first-byte deadline.
    waiting->deadline->start(waiting->spoke ? m_limits.headerDeadlineMs : m_limits.firstByteDeadlineMs);
    // Comes last, when the newcomer is already counted. It is never chosen to go, so the peer
    // reference into it stays valid.
    makeRoom(waiting->peer, waiting);
}

bool LocalTransferServer::pull(Waiting* waiting)
{
    char chunk[kHeadReadBytes];
    for (;;) {
        const ssize_t got = ::recv(waiting->descriptor, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            // The first byte swaps the first-byte deadline for what is left of the header
            // deadline: with a limit of 10,000 ms and 4,000 ms gone, 6,000 remain. During the read
            // in accept() there is no timer yet.
            if (!waiting->spoke && waiting->deadline)
                waiting->deadline->start(
                    int(std::max<qint64>(0, m_limits.headerDeadlineMs - waiting->since.elapsed())));
            waiting->spoke = true;
            const LocalTransferRequestReader::Decision request =
                waiting->reader.feed(QByteArrayView(chunk, got), false);
            if (request.outcome == LocalTransferRequestReader::Outcome::needMore)
                continue;
            // Refusals take this way too: any outcome but needMore goes to a worker to be
            // answered.
            handOver(waiting, request);
            return true;
        }
        if (got == 0) {
            // The client shut its sending side: what it sent is all there is (a head cut
            // short is refused, a whole one answered).
            handOver(waiting, waiting->reader.feed({}, true));
            return true;
        }
        if (errno == EINTR)
            continue;
        // Nothing more to read for now: the socket stays in the room until its notifier or
        // deadline fires.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return false;
        dropWaiting(waiting); // reset by the client: there is no one left to answer
        return true;
    }
}

void LocalTransferServer::handOver(Waiting* waiting, const LocalTransferRequestReader::Decision& request)
{
    // Held until the end of this function, which then stops the notifier and the deadline; the
    // descriptor lives on with the worker.
    const std::unique_ptr<Waiting> taken = takeWaiting(waiting);
    dispatch(taken->descriptor, taken->peer, takeSlot(taken->peer), request);
}

void LocalTransferServer::dispatch(int descriptor, const QHostAddress& peer, bool holdsSlot,
                                   const LocalTransferRequestReader::Decision& request)
{
    QObject* worker = m_workers[m_nextWorker];
    // Workers take turns: with three of them the order is 0, 1, 2, 0.
    m_nextWorker = (m_nextWorker + 1) % m_workers.size();
    // The queued call carries its own share of the run, so a close() before the worker gets to it
    // does no harm.
    const std::shared_ptr<LocalTransferRun> run = m_run;
    QMetaObject::invokeMethod(
        worker,
        [this, worker, descriptor, peer, holdsSlot, run, request] {
            // Made on the worker's thread, because a QObject must live on the same thread as its
            // parent.
            auto* connection = new LocalTransferConnection(descriptor, peer, holdsSlot, run, this, worker);
            if (holdsSlot)
                connection->serve(request);
            else
                connection->refuseAsBusy(request);
        },
        Qt::QueuedConnection);
}

void LocalTransferServer::makeRoom(const QHostAddress& peer, const Waiting* newcomer)
{
    // Counted afresh on each pass, since both pull() and evict() take an entry out.
    const auto fromPeer = [&] {
        return std::count_if(m_waiting.cbegin(), m_waiting.cend(), [&](const auto& w) { return w->peer == peer; });
    };
    // The limit is at least 1, so the newcomer itself always fits.
    while (fromPeer() > std::max(1, m_limits.maxWaitingPerPeer)) {
        Waiting* candidate = evictionCandidate(&peer, newcomer);
        if (!candidate)
            break;
        if (!pull(candidate))
            evict(candidate);
    }
    // Then the room as a whole, where the peer with the most waiting sockets gives one up first.
    while (qsizetype(m_waiting.size()) > std::max(1, m_limits.maxWaiting)) {
        Waiting* candidate = evictionCandidate(nullptr, newcomer);
        if (!candidate)
            break;
        if (!pull(candidate))
            evict(candidate);
    }
}

void LocalTransferServer::evict(Waiting* waiting)
{
    // Answered here and closed at once, so making room costs no descriptor however fast
    // newcomers come. What it sent was just read, so closing does not reset the answer away.
    if (waiting->spoke) {
        // A single attempt that never blocks; MSG_NOSIGNAL keeps a client that has gone from
        // raising SIGPIPE.
        const QByteArray busy = LocalTransferAnswers::busy();
        (void)::send(waiting->descriptor, busy.constData(), size_t(busy.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(waiting->descriptor, SHUT_WR);
    }
    dropWaiting(waiting);
}

void LocalTransferServer::dropWaiting(Waiting* waiting)
{
    ::close(takeWaiting(waiting)->descriptor);
}

std::unique_ptr<LocalTransferServer::Waiting> LocalTransferServer::takeWaiting(Waiting* waiting)
{
    // `waiting` must still be in the room.
    const auto found =
        std::find_if(m_waiting.begin(), m_waiting.end(), [&](const auto& w) { return w.get() == waiting; });
    // Moved out before the erase, which would otherwise destroy it. Erasing keeps the others in
    // order, oldest first.
    std::unique_ptr<Waiting> taken = std::move(*found);
    m_waiting.erase(found);
    return taken;
}

LocalTransferServer::Waiting* LocalTransferServer::evictionCandidate(const QHostAddress* peer,
                                                                     const Waiting* newcomer) const
{
    QHash<QHostAddress, int> counts;
    for (const auto& waiting : m_waiting)
        ++counts[waiting->peer];
    Waiting* chosen = nullptr;
    for (const auto& waiting : m_waiting) {
        if (waiting.get() == newcomer || (peer && waiting->peer != *peer))
            continue;
        // Only a strictly higher count replaces the choice, so the oldest socket wins a tie. If
        // one peer holds three and another one, the oldest of the three is chosen.
        if (!chosen || counts.value(waiting->peer) > counts.value(chosen->peer))
            chosen = waiting.get();
    }
    return chosen;
}

bool LocalTransferServer::takeSlot(const QHostAddress& peer)
{
    const QMutexLocker lock(&m_slotsMutex);
    int& held = m_slotsByPeer[peer];
    // The last free slots are kept for peers that hold none. With 10 slots and 2 kept, a peer that
    // already has one is refused once 8 are taken, while a new peer can still get the ninth and
    // tenth.
    const int kept = std::clamp(m_limits.slotsKeptForNewPeers, 0, m_limits.maxConnections);
    if (m_slotsTaken >= m_limits.maxConnections
        || (held > 0 && (held >= m_limits.maxConnectionsPerPeer || m_slotsTaken >= m_limits.maxConnections - kept))) {
        // The lookup above added a zero entry; without this, every refused address would stay in
        // the hash.
        if (held == 0)
            m_slotsByPeer.remove(peer);
        return false;
    }
    ++held;
    ++m_slotsTaken;
    return true;
}

// To be called once for each takeSlot() that returned true. A peer's entry goes with its last
// slot, so the hash holds only peers that have one.
void LocalTransferServer::releaseSlot(const QHostAddress& peer)
{
    const QMutexLocker lock(&m_slotsMutex);
    --m_slotsTaken;
    const auto held = m_slotsByPeer.find(peer);
    if (held != m_slotsByPeer.end() && --*held <= 0)
        m_slotsByPeer.erase(held);
}
