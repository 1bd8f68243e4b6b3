/*
 * Turns the bytes of one HTTP request head into a single decision. feed() gathers chunks until the
 * blank line that ends the head, then decide() checks the text in a fixed order: encoding, request
 * line, fields, Host, token and route, and for an upload also Origin and length. The first check
 * that fails settles the outcome. A reader serves one request: after any outcome but needMore,
 * another feed() gives badRequest.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferRequestReader.h"

#include <QHash>
#include <QStringList>

#include <limits>

namespace {

using Outcome = LocalTransferRequestReader::Outcome;

LocalTransferRequestReader::Decision readerDecision(Outcome outcome)
{
    LocalTransferRequestReader::Decision decision;
    decision.outcome = outcome;
    return decision;
}

bool isFieldSpace(QChar c)
{
    // The category takes in the plain space and others such as U+00A0. CR and LF are control
    // characters, so they are not trimmed.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedFieldValue(const QString& value)
{
    // The two ends close in on each other; a value of spaces alone stops at start == end and gives
    // an empty string.
    qsizetype start = 0;
    qsizetype end = value.size();
    while (start < end && isFieldSpace(value[start]))
        ++start;
    while (end > start && isFieldSpace(value[end - 1]))
        --end;
    return value.mid(start, end - start);
}

} // namespace

bool LocalTransferRequestReader::constantTimeEquals(QByteArrayView a, QByteArrayView b)
{
    // Differences are gathered in one byte instead of returning at the first. Unequal lengths set
    // it from the start, so a mere prefix of the token never matches.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    // Walk the longer side too, so a short guess costs the same as a full one.
    for (qsizetype i = n; i < std::max(a.size(), b.size()); ++i)
        difference |= 1;
    return difference == 0;
}

std::optional<qint64> LocalTransferRequestReader::parseContentLength(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Refuses both an empty text and a sign with no digit after it.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tested before multiplying, because signed overflow is undefined. At 922337203685477580 a
        // next digit of 7 still fits (the 64-bit maximum), while 8 lowers the bound to
        // 922337203685477579 and is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // "-0" passes as 0; "-5" is refused.
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

LocalTransferRequestReader::Decision LocalTransferRequestReader::feed(QByteArrayView chunk, bool endOfStream)
{
    if (m_done)
        return readerDecision(Outcome::badRequest);
    m_buffer.append(chunk);
    const qsizetype found = m_buffer.indexOf("\r\n\r\n", m_searchFrom);
    if (found < 0) {
        // The blank line may be split between chunks, with up to three of its four bytes already
        // here. With 100 bytes buffered the next search starts at 97, which finds it without
        // scanning the whole buffer again.
        m_searchFrom = std::max<qsizetype>(0, m_buffer.size() - 3);
        if (m_buffer.size() > kMaxHeaderBytes || endOfStream) {
            m_done = true;
            return readerDecision(Outcome::badRequest);
        }
        return readerDecision(Outcome::needMore);
    }
    m_done = true;
    // One chunk can bring an overlong head together with its end, which the size check above does
    // not see.
    if (found > kMaxHeaderBytes)
        return readerDecision(Outcome::badRequest);
    return decide(found);
}

LocalTransferRequestReader::Decision LocalTransferRequestReader::decide(qsizetype headerEnd)
{
    const QByteArray headBytes = m_buffer.first(headerEnd);
    const QString head = QString::fromUtf8(headBytes);
    // Decoding puts U+FFFD in place of invalid bytes, so encoding the text again gives different
    // bytes.
    if (head.toUtf8() != headBytes)
        return readerDecision(Outcome::badRequest); // not valid UTF-8

    const QStringList lines = head.split(QStringLiteral("\r\n"));
    // A run of spaces counts as one separator, and the path is never empty once there are three
    // parts.
    const QStringList requestLine = lines.constFirst().split(u' ', Qt::SkipEmptyParts);
    if (requestLine.size() != 3)
        return readerDecision(Outcome::badRequest);
    const QString method = requestLine[0];
    const QString path = requestLine[1];

    QHash<QString, QString> fields;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            return readerDecision(Outcome::badRequest);
        // Lower case makes the lookups below independent of how the client writes the names.
        const QString name = line.left(colon).toLower();
        // A repeated field is refused whatever its name, so there are never two Hosts or two
        // lengths to choose between.
        if (fields.contains(name))
            return readerDecision(Outcome::badRequest);
        fields.insert(name, trimmedFieldValue(line.mid(colon + 1)));
    }
    // The size of a body is taken from Content-Length alone.
    if (fields.contains(QStringLiteral("transfer-encoding")))
        return readerDecision(Outcome::badRequest);

    // Another site's page or a rebound name reaches us only under a Host of its own.
    if (fields.value(QStringLiteral("host")) != m_access.host)
        return readerDecision(Outcome::forbidden);

    // The token is the first path segment; what follows it is the route.
    const QByteArray target = path.toUtf8();
    // Starts past the leading slash. For "/abc/upload?x" it stops at 4: the token is "abc" and the
    // route "/upload?x".
    qsizetype segmentEnd = 1;
    while (segmentEnd < target.size() && target[segmentEnd] != '/' && target[segmentEnd] != '?')
        ++segmentEnd;
    const bool tokenMatches =
        target.startsWith('/') && constantTimeEquals(QByteArrayView(target).sliced(1, segmentEnd - 1), m_access.token);
    const QByteArray route = target.mid(segmentEnd);

    if (method == u"GET") {
        // The same answer as for an unknown route, so a GET does not tell whether the token was
        // right.
        if (!tokenMatches)
            return readerDecision(Outcome::notFound);
        if (route == "/" || route == "/index.html")
            return readerDecision(Outcome::page);
        if (route.startsWith("/download?")) {
            Decision decision = readerDecision(Outcome::download);
            decision.target = route;
            return decision;
        }
        return readerDecision(Outcome::notFound);
    }
    if (method != u"POST")
        return readerDecision(Outcome::badRequest);
    if (!tokenMatches)
        return readerDecision(Outcome::notFound);
    // An exact match: "/upload?x" is refused too.
    if (route != "/upload")
        return readerDecision(Outcome::badRequest);
    const auto origin = fields.constFind(QStringLiteral("origin"));
    // Origin is compared only when the client sends it; an upload without one goes on.
    if (origin != fields.cend() && *origin != QStringLiteral("http://") + m_access.host)
        return readerDecision(Outcome::forbidden);
    const auto length = fields.constFind(QStringLiteral("content-length"));
    if (length == fields.cend())
        return readerDecision(Outcome::badRequest);
    const std::optional<qint64> contentLength = parseContentLength(*length);
    if (!contentLength)
        return readerDecision(Outcome::badRequest);
    Decision decision = readerDecision(Outcome::upload);
    decision.contentLength = *contentLength;
    decision.contentType = fields.value(QStringLiteral("content-type"));
    // Skips the four bytes of the blank line. What follows has already been read from the socket,
    // so it must travel with the decision or the upload would lose its beginning.
    decision.body = m_buffer.mid(headerEnd + 4);
    m_buffer.clear();
    return decision;
}
