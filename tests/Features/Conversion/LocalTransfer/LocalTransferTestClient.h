#pragma once

#include "Support/RealWait.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpSocket>

#include <optional>
#include <sys/socket.h>

// A bare HTTP client for the transfer server's tests: sends bytes, reads until the server
// closes. Each step waits at most the tests' ceiling, so a hang fails instead of stalling
// while a busy machine only makes it slower.
namespace LocalTransferTestClient {

struct Reply {
    QByteArray head;   // up to and without the blank line
    QByteArray body;   // kept unless digested
    QByteArray digest; // SHA-256 of the body when asked for
    qint64 bodyBytes = 0;
    bool closed = false; // the server ended the connection
    int status() const { return head.size() > 12 ? head.mid(9, 3).toInt() : 0; }
};

// Reads the answer on `socket` until the server closes or `deadlineMs` pass without a byte.
inline Reply readReply(QTcpSocket& socket, bool digestBody = false, int deadlineMs = RealWait::ceilingMs)
{
    Reply reply;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray pending;
    bool inBody = false;
    for (;;) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(deadlineMs)) {
            reply.closed = socket.state() != QAbstractSocket::ConnectedState;
            break;
        }
        QByteArray chunk = socket.readAll();
        if (!inBody) {
            pending += chunk;
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            reply.head = pending.left(end);
            chunk = pending.mid(end + 4);
            inBody = true;
        }
        reply.bodyBytes += chunk.size();
        if (digestBody)
            hash.addData(chunk);
        else
            reply.body += chunk;
    }
    if (digestBody)
        reply.digest = hash.result();
    return reply;
}

// Sends `request` and reads the answer; `halfClose` shuts the sending side once it is out,
// as a client does that has nothing more to say. `source` is the loopback address to send from
// (another device, as the server sees it).
inline Reply exchange(quint16 port, const QByteArray& request, bool digestBody = false,
                      int deadlineMs = RealWait::ceilingMs, bool halfClose = false, const QString& source = {})
{
    QTcpSocket socket;
    if (!source.isEmpty())
        socket.bind(QHostAddress(source), 0);
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(deadlineMs))
        return {};
    socket.write(request);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(deadlineMs)) {
    }
    if (halfClose)
        ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
    return readReply(socket, digestBody, deadlineMs);
}

inline QByteArray multipart(const QByteArray& fileName, const QByteArray& data,
                            const QByteArray& boundary = "----TolvaneForm7")
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName
           + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n--" + boundary + "--\r\n";
}

} // namespace LocalTransferTestClient
