#pragma once

#include "Features/Conversion/LocalTransfer/LocalTransferRequestReader.h"
#include "Features/Conversion/LocalTransfer/LocalTransferUploadParser.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class LocalTransferServer;
class QTcpSocket;
class QTimer;

// One accepted client: reads its request, answers it and closes. A child of the server on
// the server's thread. Uploads stream into a hidden staging file in the share box that is
// moved to a free name when the closing delimiter matched, and removed on every other way
// out; downloads are read 64 KiB at a time, paced by what the socket has taken.
class LocalTransferConnection : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kChunkBytes = 65536;
    // The most a download keeps queued on its socket.
    static constexpr qint64 kDownloadWindow = 4 * kChunkBytes;

    LocalTransferConnection(QTcpSocket* socket, LocalTransferServer* server);
    ~LocalTransferConnection() override;

private:
    enum class Phase { head, body, download, answering, lingering };

    void readAvailable();
    void written();
    void headerDeadlinePassed();
    void idle();
    void decide(const LocalTransferRequestReader::Decision& decision);
    void startUpload(const LocalTransferRequestReader::Decision& decision);
    void receiveBody(QByteArrayView chunk);
    bool writeToStaging(QByteArrayView bytes);
    void finishUpload();
    void startDownload(const QByteArray& target);
    void pumpDownload();
    void sendPage();
    // Sends a whole answer; the connection ends once it has left.
    void answer(const QByteArray& bytes);
    void endAfterAnswer();
    void finish();
    void removeStaging();
    void releaseSlot();

    LocalTransferServer* m_server;
    QTcpSocket* m_socket;
    QTimer* m_headerDeadline;
    QTimer* m_idle;
    Phase m_phase = Phase::head;
    LocalTransferRequestReader m_reader;
    std::optional<LocalTransferUploadParser> m_upload;
    qint64 m_bodyRemaining = 0;
    qint64 m_reserved = 0;
    bool m_stored = false;
    int m_stagingFd = -1;
    QString m_stagingName;
    int m_downloadFd = -1;
    qint64 m_downloadRemaining = 0;
    bool m_closing = false;
    bool m_inputLeft = false; // bytes came, or are still coming, that no one will read
    bool m_holdsSlot = true;
};
