/*
 * Builds HTTP/1.1 responses as byte arrays, without touching a socket or keeping state. The fixed
 * texts go through plainText to withBody, which joins status line, headers and body, while
 * notFound and page call withBody directly. downloadHead writes a head alone, because
 * LocalTransferConnection sends the file's bytes separately. Both paths put kAnswerTail last,
 * since its blank line ends the headers.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferAnswers.h"

#include "Features/Conversion/LocalTransfer/LocalTransferNames.h"

namespace {

// Closes every head: the connection ends after the answer, and the page's address (which
// carries the access token) never leaves in a Referer. Nothing is kept by a browser or a proxy:
// the page carries the token and downloads are private files.
constexpr QByteArrayView kAnswerTail = "Cache-Control: no-store\r\n"
                                       "Connection: close\r\n"
                                       "Referrer-Policy: no-referrer\r\n"
                                       "X-Content-Type-Options: nosniff\r\n"
                                       "\r\n";

QByteArray withBody(QByteArrayView status, QByteArrayView contentType, const QByteArray& body)
{
    QByteArray out;
    out.reserve(body.size() + 200);
    out.append("HTTP/1.1 ").append(status).append("\r\n");
    if (!contentType.isEmpty())
        out.append("Content-Type: ").append(contentType).append("\r\n");
    // Counts encoded bytes, not characters: the four characters of uploadSucceededText are 12
    // bytes in UTF-8, so the header says 12.
    out.append("Content-Length: ").append(QByteArray::number(body.size())).append("\r\n");
    out.append(kAnswerTail);
    out.append(body);
    return out;
}

} // namespace

QByteArray LocalTransferAnswers::plainText(QByteArrayView status, const QString& text)
{
    return withBody(status, "text/plain; charset=utf-8", text.toUtf8());
}

QByteArray LocalTransferAnswers::notFound()
{
    return withBody("404 Not Found", {}, QByteArrayLiteral("404 Not Found"));
}

QByteArray LocalTransferAnswers::page(const QByteArray& html)
{
    return withBody("200 OK", "text/html; charset=utf-8", html);
}

QByteArray LocalTransferAnswers::downloadHead(const QString& fileName, qint64 size)
{
    QByteArray encoded = LocalTransferNames::headerEncoded(fileName);
    // An empty result would leave the filename* parameter without a value.
    if (encoded.isEmpty())
        encoded = QByteArrayLiteral("download");
    QByteArray out;
    out.append("HTTP/1.1 200 OK\r\n");
    out.append("Content-Type: application/octet-stream\r\n");
    // The value stands unquoted, so a raw space, semicolon or line break in it would cut the name
    // or the header short.
    out.append("Content-Disposition: attachment; filename*=UTF-8''").append(encoded).append("\r\n");
    // Must equal the bytes that follow: startDownload takes both this and m_downloadRemaining from
    // the same st_size.
    out.append("Content-Length: ").append(QByteArray::number(size)).append("\r\n");
    out.append(kAnswerTail);
    return out;
}

QByteArray LocalTransferAnswers::badRequest()
{
    return plainText("400 Bad Request", uploadFailedText);
}

QByteArray LocalTransferAnswers::internalError()
{
    return plainText("500 Internal Server Error", uploadFailedText);
}

QByteArray LocalTransferAnswers::uploadSucceeded()
{
    // Sent by finishUpload only after the staging file has moved to its final name.
    return plainText("200 OK", uploadSucceededText);
}

QByteArray LocalTransferAnswers::forbidden()
{
    return plainText("403 Forbidden", forbiddenText);
}

QByteArray LocalTransferAnswers::tooLarge()
{
    // Sent when reserveUpload refuses the announced length, before a staging file exists.
    return plainText("413 Payload Too Large", tooLargeText);
}

QByteArray LocalTransferAnswers::busy()
{
    return plainText("503 Service Unavailable", busyText);
}
