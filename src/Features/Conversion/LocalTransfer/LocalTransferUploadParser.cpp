/*
 * Splits a one-file multipart body into a file name and file bytes without holding the whole file.
 * The constructor fixes the closing delimiter; feed() buffers bytes until parseHeader() accepts
 * the header and works out the file's length, and from then on takeFileAndTail() divides the bytes
 * by count alone. What follows the file collects in a tail, compared once the received count
 * reaches the content length. The complete and refused states are final, and further chunks then
 * give an empty step, so the caller has to look at state() after feeding.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferUploadParser.h"

#include <QStringList>

std::optional<QByteArray> LocalTransferUploadParser::boundaryOf(const QString& contentType)
{
    const QStringList pieces = contentType.split(u';');
    if (pieces.constFirst().trimmed().toLower() != u"multipart/form-data")
        return std::nullopt;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString piece = pieces[i].trimmed();
        if (!piece.toLower().startsWith(u"boundary="))
            continue;
        // Cut from the piece in its original letters, since the boundary is compared byte for
        // byte; only the parameter's name may vary in case. 9 is the length of "boundary=".
        QString boundary = piece.mid(9);
        while (boundary.startsWith(u'"'))
            boundary.remove(0, 1);
        while (boundary.endsWith(u'"'))
            boundary.chop(1);
        const QByteArray bytes = boundary.toUtf8();
        if (bytes.isEmpty() || bytes.size() > kMaxBoundaryBytes || bytes.contains('\r') || bytes.contains('\n'))
            return std::nullopt;
        return bytes;
    }
    return std::nullopt;
}

LocalTransferUploadParser::LocalTransferUploadParser(QByteArray boundary, qint64 contentLength)
    : m_boundary(std::move(boundary)), m_contentLength(contentLength)
{
    // For a 10-byte boundary this is 18 bytes, and the shortest body let through is 10 + 4 + 18 =
    // 32.
    m_closing = "\r\n--" + m_boundary + "--\r\n";
    // Too short to hold even the opening line and the closing delimiter.
    if (m_contentLength < qint64(m_boundary.size()) + 4 + m_closing.size())
        m_state = State::refused;
}

LocalTransferUploadParser::Step LocalTransferUploadParser::feed(QByteArrayView chunk)
{
    Step step;
    if (m_state == State::refused || m_state == State::complete)
        return step;
    m_received += chunk.size();
    if (m_state == State::readingHeader) {
        // The buffer never outgrows the header limit. With 65,000 bytes held and a chunk of 1,000,
        // 536 are buffered and the other 464 are passed on below if the header proves complete.
        const qsizetype room = kMaxPartHeaderBytes - m_headerBuffer.size();
        m_headerBuffer.append(chunk.first(std::min(room, chunk.size())));
        step = parseHeader();
        if (m_state != State::readingFile)
            return step;
        // What came after the header in the buffered part, then the rest of this chunk.
        const qsizetype afterBuffer = std::min(room, chunk.size());
        takeFileAndTail(QByteArrayView(m_headerBuffer), step, true);
        // The buffer and the chunk are separate memory, so one view cannot span both; this part
        // goes into moreFileBytes, after the buffered one.
        takeFileAndTail(chunk.sliced(afterBuffer), step, false);
    } else {
        takeFileAndTail(chunk, step, true);
    }
    if (m_received == m_contentLength && m_state == State::readingFile)
        m_state = m_tail == m_closing ? State::complete : State::refused;
    return step;
}

LocalTransferUploadParser::Step LocalTransferUploadParser::parseHeader()
{
    Step step;
    const QByteArray opening = "--" + m_boundary + "\r\n";
    // Compares as much of the opening line as has come, so a wrong start is refused at once.
    const qsizetype compared = std::min(opening.size(), m_headerBuffer.size());
    if (m_headerBuffer.first(compared) != opening.first(compared)) {
        m_state = State::refused;
        return step;
    }
    const qsizetype end = m_headerBuffer.indexOf("\r\n\r\n");
    // No blank line yet: wait for more, unless the whole body or the full header allowance is
    // already here.
    if (end < 0) {
        const qint64 available = std::min<qint64>(m_contentLength, kMaxPartHeaderBytes);
        if (m_headerBuffer.size() >= available)
            m_state = State::refused;
        return step;
    }
    if (m_headerBuffer.size() < opening.size()) {
        m_state = State::refused;
        return step;
    }
    const QByteArray headBytes = m_headerBuffer.first(end);
    const QString head = QString::fromUtf8(headBytes);
    // Decoding replaces invalid UTF-8, so the text no longer turns back into the same bytes and
    // the header is refused.
    if (head.toUtf8() != headBytes) {
        m_state = State::refused;
        return step;
    }
    const qint64 dataStart = end + 4;
    QString disposition;
    bool found = false;
    for (const QString& line : head.split(QStringLiteral("\r\n"))) {
        if (line.toLower().startsWith(u"content-disposition:")) {
            disposition = line;
            found = true;
            break;
        }
    }
    // 10 is the length of filename=" including the quote, so the search for the closing quote
    // starts at the name's first character.
    const qsizetype key = found ? disposition.indexOf(QStringLiteral("filename=\"")) : -1;
    const qsizetype close = key < 0 ? -1 : disposition.indexOf(u'"', key + 10);
    if (close < 0 || m_contentLength < dataStart + m_closing.size()) {
        m_state = State::refused;
        return step;
    }
    m_fileName = disposition.mid(key + 10, close - key - 10);
    // With a content length of 1,000, file data from offset 154 and an 18-byte closing delimiter,
    // the file has 1,000 - 154 - 18 = 828 bytes.
    m_fileLength = m_contentLength - dataStart - m_closing.size();
    m_state = State::readingFile;
    step.headerReady = true;
    // Only the bytes after the header remain in the buffer.
    m_headerBuffer.remove(0, dataStart);
    return step;
}

// `first` picks which of the step's two views is filled. Bytes beyond the file's length go to the
// tail, even if they look like file data.
void LocalTransferUploadParser::takeFileAndTail(QByteArrayView bytes, Step& step, bool first)
{
    const qint64 fileLeft = m_fileLength - m_fileWritten;
    const qsizetype fileCount = qsizetype(std::min<qint64>(fileLeft, bytes.size()));
    if (fileCount > 0) {
        (first ? step.fileBytes : step.moreFileBytes) = bytes.first(fileCount);
        m_fileWritten += fileCount;
    }
    m_tail.append(bytes.sliced(fileCount));
    if (m_tail.size() > m_closing.size())
        m_state = State::refused; // more bytes than the closing delimiter after the file
}
