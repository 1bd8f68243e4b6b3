#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Reads the head of one request, bytes in, decision out: the request line and header fields
// within 65,536 bytes, then the access checks (Host, token, Origin) and the route. Knows
// nothing of sockets or files, so every case is a table of bytes.
class LocalTransferRequestReader {
public:
    static constexpr qsizetype kMaxHeaderBytes = 65536;

    // What this run of the server accepts.
    struct Access {
        QString host;     // "addr:port", the only Host accepted
        QByteArray token; // the first path segment of every route
    };

    enum class Outcome {
        needMore,   // feed more bytes
        page,       // GET of the page
        download,   // GET of a download; `target` is the route's target ("/download?name=…")
        notFound,   // GET of anything else, or a wrong token
        upload,     // POST of an upload; `contentLength`, `contentType` and `body` are set
        badRequest, // a malformed request (400)
        forbidden,  // a foreign Host or Origin (403)
    };

    struct Decision {
        Outcome outcome = Outcome::needMore;
        QByteArray target;
        qint64 contentLength = 0;
        QString contentType;
        // The bytes that came after the head in the chunks fed so far (an upload's first body
        // bytes; ignored for a GET).
        QByteArray body;
    };

    explicit LocalTransferRequestReader(Access access) : m_access(std::move(access)) {}

    // Adds the next bytes of the stream; `endOfStream` when the peer has closed its side.
    // Once a decision other than needMore is given, it is final.
    Decision feed(QByteArrayView chunk, bool endOfStream);

    // Compares in time that does not depend on where the bytes differ.
    static bool constantTimeEquals(QByteArrayView a, QByteArrayView b);
    // A decimal integer with an optional sign, within the 64-bit range.
    static std::optional<qint64> parseContentLength(const QString& text);

private:
    Decision decide(qsizetype headerEnd);

    Access m_access;
    QByteArray m_buffer;
    qsizetype m_searchFrom = 0;
    bool m_done = false;
};
