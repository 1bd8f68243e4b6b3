#pragma once

#include "Features/Conversion/LocalTransfer/LocalTransferLimits.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>

class LocalTransferListener;
class LocalTransferRun;
class QSocketNotifier;
class QThread;
class QTimer;

// The listening side of the transfer server. Lives on the service's thread; the service talks
// to it by queued calls and hears from it by signals. An accepted socket waits here, without a
// slot, until its first byte comes; then it takes one of the slots (within its peer's share)
// and is handed to one of a few worker threads, which serve the connections from then on.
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
    struct Waiting {
        int descriptor = -1;
        QHostAddress peer;
        QSocketNotifier* notifier = nullptr;
        QTimer* deadline = nullptr;
    };

    void accept(int descriptor);
    void spoke(int descriptor);
    // Closes the waiting socket at `index` without a word (it said none).
    void dropWaiting(qsizetype index);
    // The oldest waiting socket of the peer that holds the most of them.
    qsizetype evictionCandidate() const;
    bool takeSlot(const QHostAddress& peer);
    void startWorkers();

    QString m_shareBoxPath;
    LocalTransferLimits m_limits;
    LocalTransferListener* m_listener = nullptr;
    std::shared_ptr<LocalTransferRun> m_run;
    QList<Waiting> m_waiting; // oldest first
    QList<QThread*> m_threads;
    QList<QObject*> m_workers; // one per thread: the parent of the connections it serves
    qsizetype m_nextWorker = 0;
    QMutex m_slotsMutex;
    int m_slotsTaken = 0;
    QHash<QHostAddress, int> m_slotsByPeer;
};
