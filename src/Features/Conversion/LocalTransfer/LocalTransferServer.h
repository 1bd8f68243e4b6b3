#pragma once

#include "Features/Conversion/LocalTransfer/LocalTransferLimits.h"
#include "Features/Conversion/LocalTransfer/LocalTransferRequestReader.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class LocalTransferListener;
class LocalTransferRun;
class QSocketNotifier;
class QThread;
class QTimer;

// The listening side of the transfer server. Lives on the service's thread; the service talks
// to it by queued calls and hears from it by signals. An accepted socket waits here, without a
// slot, while its request head comes (read here, bounded in size, time and number per address);
// once the head is whole it takes one of the slots (within its peer's share) and is handed to
// one of a few worker threads, which serve the connections from then on. Every request that
// finds no slot is answered there too: it is told to come back later.
class LocalTransferServer : public QObject {
    Q_OBJECT
public:
    LocalTransferServer(QString shareBoxPath, LocalTransferLimits limits, QObject* parent = nullptr);
    ~LocalTransferServer() override;

    // For the connections, from any thread.
    void announceReceived(const QString& path) { emit fileReceived(path); }
    void releaseSlot(const QHostAddress& peer);

public slots:
    // Listens on `address`:`port` (0 picks a free port) for requests carrying `token`.
    void listen(quint64 generation, const QString& address, quint16 port, const QByteArray& token);
    // Stops listening; connections already accepted end after their answers, waiting ones now.
    void close();

signals:
    // The outcome of listen(): the port really bound, or the system's reason.
    void listening(quint64 generation, bool ok, quint16 port, const QString& error);
    void fileReceived(const QString& path);

private:
    struct Waiting;

    void accept(int descriptor);
    // Reads what the waiting socket sent so far, without blocking; once its head is whole (or
    // cut short) it leaves the room for a worker. True when it left the room.
    bool pull(Waiting* waiting);
    // Takes `waiting` out of the room and hands it to a worker: to be served when a slot is
    // free, otherwise to be told to come back later.
    void handOver(Waiting* waiting, const LocalTransferRequestReader::Decision& request);
    // Makes room for a newcomer from `peer`: whichever waiting socket has to go is read first,
    // and goes only if its head is still incomplete.
    void makeRoom(const QHostAddress& peer, const Waiting* newcomer);
    // Ends a waiting socket whose head is incomplete (and was just read): one that sent part of
    // a request is told to come back later, one that said nothing is closed without a word.
    void evict(Waiting* waiting);
    void dropWaiting(Waiting* waiting);
    std::unique_ptr<Waiting> takeWaiting(Waiting* waiting);
    // The oldest waiting socket (but `newcomer`) of `peer`, or of the peer holding the most.
    Waiting* evictionCandidate(const QHostAddress* peer, const Waiting* newcomer) const;
    bool takeSlot(const QHostAddress& peer);
    void dispatch(int descriptor, const QHostAddress& peer, bool holdsSlot,
                  const LocalTransferRequestReader::Decision& request);
    void startWorkers();

    QString m_shareBoxPath;
    LocalTransferLimits m_limits;
    LocalTransferListener* m_listener = nullptr;
    std::shared_ptr<LocalTransferRun> m_run;
    std::vector<std::unique_ptr<Waiting>> m_waiting; // oldest first
    QList<QThread*> m_threads;
    QList<QObject*> m_workers; // one per thread: the parent of the connections it serves
    qsizetype m_nextWorker = 0;
    QMutex m_slotsMutex;
    int m_slotsTaken = 0;
    QHash<QHostAddress, int> m_slotsByPeer;
};
