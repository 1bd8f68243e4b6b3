/*
 * Feeds hand-built multipart bodies to the upload parser and checks the file name, the file bytes
 * and the final state that come out. A body is put together around a boundary, cut into pieces of
 * a chosen size and fed in order, and what the parser releases along the way is joined up again.
 * Reading the boundary out of a content type is checked separately, without a parser object.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferUploadParser.h"

#include <gtest/gtest.h>

namespace {

using State = LocalTransferUploadParser::State;

// The CR LF after `data` belongs to the closing delimiter, so a parser must hold it back from the
// file.
QByteArray multipartBody(const QByteArray& boundary, const QByteArray& fileName, const QByteArray& data)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName
           + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n--" + boundary + "--\r\n";
}

struct ParsedUpload {
    State state = State::readingHeader;
    QString fileName;
    QByteArray file;
};

// Feeds `body` in pieces of `piece` bytes and collects what would be written.
ParsedUpload parseUpload(const QByteArray& boundary, const QByteArray& body, qsizetype piece)
{
    // The parser learns the whole length before the first byte, which is what lets it tell the
    // last delimiter from the same bytes inside the file.
    LocalTransferUploadParser parser(boundary, body.size());
    ParsedUpload result;
    // An empty body never enters the loop, so its refusal must already stand once the parser is
    // constructed. The last piece is cut to what remains: 12 bytes in pieces of 5 go in as 5, 5
    // and 2.
    for (qsizetype at = 0; at < body.size() && parser.state() != State::refused; at += piece) {
        const auto step = parser.feed(QByteArrayView(body).sliced(at, std::min(piece, body.size() - at)));
        // One step can release two runs of file bytes; appended in the other order they would
        // scramble the file.
        result.file.append(step.fileBytes);
        result.file.append(step.moreFileBytes);
    }
    result.state = parser.state();
    result.fileName = parser.fileName();
    return result;
}

} // namespace

TEST(LocalTransferUploadParserTest, BoundaryOfTheContentType)
{
    // 200 and 201 characters sit on either side of the accepted length.
    const QByteArray b200(200, 'b');
    const struct {
        QString contentType;
        std::optional<QByteArray> expected;
    } cases[] = {
        {QStringLiteral("multipart/form-data; boundary=abc"), QByteArray("abc")},
        {QStringLiteral("Multipart/Form-Data ;  BOUNDARY=\"a b\""), QByteArray("a b")},
        {QStringLiteral("multipart/form-data; charset=x; boundary=z; boundary=y"), QByteArray("z")},
        {QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(b200), b200},
        {QStringLiteral("multipart/form-data; boundary=") + QString(201, u'b'), std::nullopt},
        {QStringLiteral("multipart/form-data; boundary=\"\""), std::nullopt},
        {QStringLiteral("multipart/form-data"), std::nullopt},
        {QStringLiteral("multipart/mixed; boundary=abc"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalTransferUploadParser::boundaryOf(c.contentType), c.expected) << c.contentType.toStdString();
}

TEST(LocalTransferUploadParserTest, FileBytesComeOutWhateverTheChunking)
{
    QByteArray data(200000, Qt::Uninitialized);
    // The low byte of `i * 131` repeats every 256 bytes; the shifted part breaks that up (byte 0
    // is 0, byte 256 is 2), so a lost or swapped stretch shows.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((i * 131) ^ (i >> 7));
    // The data even holds the delimiter's bytes: only the very end counts.
    data.insert(1000, "\r\n--XyZ--\r\n");
    const QByteArray body = multipartBody("XyZ", "报告.pdf", data);
    // Pieces of one byte split each delimiter and the header's blank line across calls, while the
    // last size hands over everything at once.
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(65536), body.size()}) {
        const ParsedUpload parsed = parseUpload("XyZ", body, piece);
        EXPECT_EQ(parsed.state, State::complete) << piece;
        EXPECT_EQ(parsed.fileName, QStringLiteral("报告.pdf"));
        EXPECT_TRUE(parsed.file == data) << piece;
    }
    const ParsedUpload empty = parseUpload("XyZ", multipartBody("XyZ", "empty.txt", {}), 3);
    EXPECT_EQ(empty.state, State::complete);
    EXPECT_TRUE(empty.file.isEmpty());
}

TEST(LocalTransferUploadParserTest, RefusesBodiesOfAnotherShape)
{
    const QByteArray good = multipartBody("b", "a.txt", "hello");
    QByteArray noFinalNewline = good;
    noFinalNewline.chop(2);
    QByteArray farHeader = good;
    // The padding goes in before the blank line, so the header stays well formed and just its
    // length is wrong.
    farHeader.insert(good.indexOf("\r\n\r\n"), "\r\nX-Pad: " + QByteArray(65536, 'p'));
    const struct {
        const char* label;
        QByteArray body;
    } cases[] = {
        {"text before the opening delimiter", "x" + good},
        {"closing without its final CR LF", noFinalNewline},
        {"closing delimiter not last", good + "tail"},
        {"header block past 64 KiB", farHeader},
        {"no content-disposition", "--b\r\nContent-Type: text/plain\r\n\r\nhello\r\n--b--\r\n"},
        {"filename without quotes", "--b\r\nContent-Disposition: form-data; filename=a.txt\r\n\r\nhello\r\n--b--\r\n"},
        {"unclosed quote", "--b\r\nContent-Disposition: form-data; filename=\"a.txt\r\n\r\nhello\r\n--b--\r\n"},
        {"header not UTF-8", "--b\r\nContent-Disposition: form-data; filename=\"\xff.txt\"\r\n\r\nhello\r\n--b--\r\n"},
        {"body too short", "--b\r\n"},
        {"empty body", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseUpload("b", c.body, 5).state, State::refused) << c.label;

    // The name is taken literally and only up to its quote; the case of "filename=" matters.
    EXPECT_EQ(parseUpload("b", multipartBody("b", "a%20b\\c", "x"), 4).fileName, QStringLiteral("a%20b\\c"));
    EXPECT_EQ(parseUpload("b", "--b\r\nContent-Disposition: form-data; FILENAME=\"a\"\r\n\r\nx\r\n--b--\r\n", 4).state,
              State::refused);
}
