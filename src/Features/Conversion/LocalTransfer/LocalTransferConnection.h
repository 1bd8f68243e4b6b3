#pragma once

#include "Features/Conversion/LocalTransfer/LocalTransferRequestReader.h"
#include "Features/Conversion/LocalTransfer/LocalTransferUploadParser.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class LocalTransferRun;
class LocalTransferServer;
class QSocketNotifier;
class QTimer;

// One accepted client whose request head the server has read: answers it and closes. Speaks to
// the socket itself
// (non-blocking reads and writes on the descriptor), so a client that shuts its sending side
// still gets its answer, and a download goes from the file to the socket with sendfile, never
// through our memory. Uploads stream into a hidden staging file in the share box that is moved
// to a free name when the closing delimiter matched, and removed on every other way out.
class LocalTransferConnection : public QObject {
    Q_OBJECT
public:
    // One read from the socket: large enough that an upload costs few wake-ups, small enough
    // for every connection to keep one.
    static constexpr qint64 kReadBytes = 256 * 1024;

    // Takes `descriptor` (a connected TCP socket, closed with this object) and, when
    // `holdsSlot`, one of the server's slots for `peer`, given back once the answer is out.
    LocalTransferConnection(int descriptor, const QHostAddress& peer, bool holdsSlot,
                            std::shared_ptr<LocalTransferRun> run, LocalTransferServer* server,
                            QObject* parent = nullptr);
    ~LocalTransferConnection() override;

    // Answers the request whose head (and the body bytes that came with it) is `request`.
    void serve(const LocalTransferRequestReader::Decision& request);
    // Tells the client to come back later. The rest of the body it announced is read and
    // dropped meanwhile, so the answer reaches it instead of a reset.
    void refuseAsBusy(const LocalTransferRequestReader::Decision& request);

private:
    enum class Phase { deciding, body, download, answering, lingering };

    void readable();
    void writable();
    void received(QByteArrayView chunk);
    void inputEnded();
    // Sends what is queued, then the download's bytes; false once the connection is over.
    bool sendQueued();
    bool sendDownload();
    void decide(const LocalTransferRequestReader::Decision& decision);
    void startUpload(const LocalTransferRequestReader::Decision& decision);
    void receiveBody(QByteArrayView chunk);
    void consumeBody(QByteArrayView chunk);
    bool writeToStaging(QByteArrayView bytes);
    void finishUpload();
    void startDownload(const QByteArray& target);
    void sendPage();
    // Sends a whole answer; the connection ends once it has left.
    void answer(const QByteArray& bytes);
    void endAfterAnswer();
    void rateWindowPassed();
    void end();
    void removeStaging();
    void releaseSlot();

    LocalTransferServer* m_server;
    std::shared_ptr<LocalTransferRun> m_run;
    QHostAddress m_peer;
    int m_fd;
    QSocketNotifier* m_readNotifier;
    QSocketNotifier* m_writeNotifier;
    QTimer* m_idle;
    QTimer* m_lingerCeiling;
    QTimer* m_rateWindow;
    qint64 m_movedInWindow = 0; // bytes read or sent since the window began
    Phase m_phase = Phase::deciding;
    QByteArray m_input;  // one chunk, reused for every read
    QByteArray m_output; // queued bytes of the answer
    qsizetype m_outputSent = 0;
    std::optional<LocalTransferUploadParser> m_upload;
    qint64 m_bodyRemaining = 0; // of the body announced, what has not come yet
    qint64 m_reserved = 0;
    bool m_stored = false;
    int m_stagingFd = -1;
    QString m_stagingName;
    int m_downloadFd = -1;
    qint64 m_downloadRemaining = 0;
    bool m_inputEnded = false; // the client shut its sending side
    bool m_ended = false;
    bool m_holdsSlot;
};
