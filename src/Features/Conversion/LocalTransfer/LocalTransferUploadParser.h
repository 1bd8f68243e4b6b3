#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Reads the multipart body of an upload as it arrives, exactly in the shape the page sends:
// "--boundary" CR LF at offset 0, one part header ending within the first 65,536 bytes with a
// content-disposition line that names the file, the file's bytes, and the closing delimiter
// as the very last bytes. The body's length is known up front, so the file's length is known
// as soon as the part header is, and the closing delimiter is held back and compared rather
// than searched for. Bytes in, events out; the caller writes the file.
class LocalTransferUploadParser {
public:
    static constexpr qsizetype kMaxPartHeaderBytes = 65536;
    static constexpr qsizetype kMaxBoundaryBytes = 200;

    // The boundary of a "multipart/form-data" content type; none when the type is another one,
    // or the boundary is missing, empty, longer than 200 bytes or holds CR or LF.
    static std::optional<QByteArray> boundaryOf(const QString& contentType);

    LocalTransferUploadParser(QByteArray boundary, qint64 contentLength);

    enum class State {
        readingHeader, // the part header is not complete yet
        readingFile,   // fileName() is known; file bytes flow
        complete,      // every byte came and the closing delimiter matched
        refused,       // the body is not an acceptable upload
    };

    struct Step {
        // True exactly once: the part header was read and fileName() is set (not yet checked
        // against the share box; the caller does that).
        bool headerReady = false;
        // File bytes to write, in order; views into the chunk or the parser's buffer, valid
        // until the next call.
        QByteArrayView fileBytes;
        QByteArrayView moreFileBytes;
    };

    // Feeds the next body bytes. The caller never feeds more than the content length.
    Step feed(QByteArrayView chunk);

    State state() const { return m_state; }
    const QString& fileName() const { return m_fileName; }
    qint64 fileLength() const { return m_fileLength; }

private:
    Step parseHeader();
    void takeFileAndTail(QByteArrayView bytes, Step& step, bool first);

    QByteArray m_boundary;
    QByteArray m_closing;
    qint64 m_contentLength = 0;
    qint64 m_received = 0;
    State m_state = State::readingHeader;
    QByteArray m_headerBuffer;
    QString m_fileName;
    qint64 m_fileLength = 0;
    qint64 m_fileWritten = 0;
    QByteArray m_tail;
};
