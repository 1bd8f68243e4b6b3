/*
 * Feeds raw request bytes to a LocalTransferRequestReader and checks what it decides. The reader
 * gathers input until the blank line that ends the head, answering needMore until then, and
 * afterwards names a route or a refusal. For an upload it also passes on the length, the content
 * type and the body bytes that came along with the head. A reader is built for one host and one
 * token, and each request here gets a fresh one.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferRequestReader.h"

#include <gtest/gtest.h>

namespace {

using Outcome = LocalTransferRequestReader::Outcome;

// The first path segment of a request must equal this in full; the table tries a version with
// another last digit and one cut in half.
const QByteArray kReaderToken = "0123456789abcdef0123456789abcdef";

LocalTransferRequestReader makeReader()
{
    return LocalTransferRequestReader({QStringLiteral("192.168.1.20:8080"), kReaderToken});
}

// Hands over the request in one piece. The false says that the input has not ended, so a decision
// must come from the bytes alone.
LocalTransferRequestReader::Decision readWhole(const QByteArray& request)
{
    LocalTransferRequestReader reader = makeReader();
    return reader.feed(request, false);
}

// Has to repeat the host and port given in makeReader(), or the requests using it would be refused
// as forbidden.
QByteArray hostLine()
{
    return "Host: 192.168.1.20:8080\r\n";
}

} // namespace

TEST(LocalTransferRequestReaderTest, RoutesAndRefusalsByTheirBytes)
{
    // There is no slash at the end, so that the case of a bare token can be written too. The host
    // line brings its own line break, so one more \r\n after it closes the head.
    const QByteArray t = "/" + kReaderToken;
    const QByteArray h = hostLine();
    // Several cases break one rule while the rest is right, which shows what outranks what. A POST
    // to an unknown path is a bad request with the token but not found without it, so the token is
    // judged before the route. The page target is compared whole, so ?x=1 is not found.
    // 9223372036854775808 is 2^63, one more than qint64 can hold.
    const struct {
        const char* label;
        QByteArray request;
        Outcome expected;
    } cases[] = {
        {"page", "GET " + t + "/ HTTP/1.1\r\n" + h + "\r\n", Outcome::page},
        {"index", "GET " + t + "/index.html HTTP/1.1\r\n" + h + "\r\n", Outcome::page},
        {"two spaces between tokens", "GET  " + t + "/  HTTP/1.1\r\n" + h + "\r\n", Outcome::page},
        {"query on the page", "GET " + t + "/?x=1 HTTP/1.1\r\n" + h + "\r\n", Outcome::notFound},
        {"token without slash", "GET " + t + " HTTP/1.1\r\n" + h + "\r\n", Outcome::notFound},
        {"download", "GET " + t + "/download?name=a.txt HTTP/1.1\r\n" + h + "\r\n", Outcome::download},
        {"other GET", "GET " + t + "/secret HTTP/1.1\r\n" + h + "\r\n", Outcome::notFound},
        {"no token", "GET / HTTP/1.1\r\n" + h + "\r\n", Outcome::notFound},
        {"wrong token", "GET /0123456789abcdef0123456789abcdee/ HTTP/1.1\r\n" + h + "\r\n", Outcome::notFound},
        {"token prefix only", "GET /0123456789abcdef/ HTTP/1.1\r\n" + h + "\r\n", Outcome::notFound},
        {"lower-case method", "get " + t + "/ HTTP/1.1\r\n" + h + "\r\n", Outcome::badRequest},
        {"HEAD", "HEAD " + t + "/ HTTP/1.1\r\n" + h + "\r\n", Outcome::badRequest},
        {"PUT upload", "PUT " + t + "/upload HTTP/1.1\r\n" + h + "Content-Length: 1\r\n\r\n", Outcome::badRequest},
        {"four tokens", "GET " + t + "/ HTTP/1.1 x\r\n" + h + "\r\n", Outcome::badRequest},
        {"header without colon", "GET " + t + "/ HTTP/1.1\r\n" + h + "Broken\r\n\r\n", Outcome::badRequest},
        {"Host twice in two cases", "GET " + t + "/ HTTP/1.1\r\n" + h + "host: 192.168.1.20:8080\r\n\r\n",
         Outcome::badRequest},
        {"transfer-encoding on GET", "GET " + t + "/ HTTP/1.1\r\n" + h + "Transfer-Encoding: chunked\r\n\r\n",
         Outcome::badRequest},
        {"not UTF-8", "GET " + t + "/\xff HTTP/1.1\r\n" + h + "\r\n", Outcome::badRequest},
        {"no Host", "GET " + t + "/ HTTP/1.1\r\n\r\n", Outcome::forbidden},
        {"foreign Host (rebinding)", "GET " + t + "/ HTTP/1.1\r\nHost: evil.example:8080\r\n\r\n", Outcome::forbidden},
        {"upload", "POST " + t + "/upload HTTP/1.1\r\n" + h + "Content-Length: 5\r\n\r\n", Outcome::upload},
        {"upload with plus sign", "POST " + t + "/upload HTTP/1.1\r\n" + h + "Content-Length: +5\r\n\r\n",
         Outcome::upload},
        {"upload own Origin",
         "POST " + t + "/upload HTTP/1.1\r\n" + h + "Origin: http://192.168.1.20:8080\r\nContent-Length: 5\r\n\r\n",
         Outcome::upload},
        {"upload foreign Origin",
         "POST " + t + "/upload HTTP/1.1\r\n" + h + "Origin: http://evil.example\r\nContent-Length: 5\r\n\r\n",
         Outcome::forbidden},
        {"upload without token", "POST /upload HTTP/1.1\r\n" + h + "Content-Length: 5\r\n\r\n", Outcome::notFound},
        {"POST elsewhere", "POST " + t + "/other HTTP/1.1\r\n" + h + "Content-Length: 5\r\n\r\n", Outcome::badRequest},
        {"negative length", "POST " + t + "/upload HTTP/1.1\r\n" + h + "Content-Length: -1\r\n\r\n",
         Outcome::badRequest},
        {"length 1e3", "POST " + t + "/upload HTTP/1.1\r\n" + h + "Content-Length: 1e3\r\n\r\n", Outcome::badRequest},
        {"length past 64 bits",
         "POST " + t + "/upload HTTP/1.1\r\n" + h + "Content-Length: 9223372036854775808\r\n\r\n", Outcome::badRequest},
        {"no length", "POST " + t + "/upload HTTP/1.1\r\n" + h + "\r\n", Outcome::badRequest},
        {"space before the colon", "POST " + t + "/upload HTTP/1.1\r\n" + h + "Content-Length : 5\r\n\r\n",
         Outcome::badRequest},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readWhole(c.request).outcome, c.expected) << c.label;
}

TEST(LocalTransferRequestReaderTest, HandsOverTheUploadFieldsAndTheBytesAfterTheHead)
{
    // The content type has two blanks before it and a space and a tab after it, and all of them
    // must be trimmed. The body brings 11 of the 12 announced bytes: the decision does not wait
    // for the rest, which the caller has to read itself.
    const QByteArray request =
        "POST /" + kReaderToken + "/upload HTTP/1.1\r\n" + hostLine()
        + "Content-Type:  multipart/form-data; boundary=x \t\r\nContent-Length: 12\r\n\r\nfirst bytes";
    const auto decision = readWhole(request);
    ASSERT_EQ(decision.outcome, Outcome::upload);
    EXPECT_EQ(decision.contentLength, 12);
    EXPECT_EQ(decision.contentType, QStringLiteral("multipart/form-data; boundary=x"));
    EXPECT_EQ(decision.body, QByteArray("first bytes"));

    const auto download =
        readWhole("GET /" + kReaderToken + "/download?name=a%20b.txt HTTP/1.1\r\n" + hostLine() + "\r\n");
    // The token segment is cut off but the escapes are kept, so decoding the name is left to a
    // later step.
    EXPECT_EQ(download.target, QByteArray("/download?name=a%20b.txt"));
}

TEST(LocalTransferRequestReaderTest, HeadBlockLimitIsExactAndChunksMayCutAnywhere)
{
    // The terminator may start at offset 65,536 but not at 65,537.
    const QByteArray start = "GET /" + kReaderToken + "/ HTTP/1.1\r\n" + hostLine() + "X-Pad: ";
    for (const qsizetype terminatorAt : {qsizetype(65536), qsizetype(65537)}) {
        // The padding fills the head up to exactly terminatorAt bytes, so the first \r of the
        // terminator sits at that offset.
        QByteArray request = start + QByteArray(terminatorAt - start.size(), 'a') + "\r\n\r\n";
        LocalTransferRequestReader reader = makeReader();
        LocalTransferRequestReader::Decision decision;
        // Fed in uneven pieces, so the terminator straddles a cut.
        for (qsizetype at = 0; at < request.size(); at += 4099) {
            // The final piece is shorter than 4099 bytes, and sliced() must not reach past the
            // end, hence the minimum.
            decision =
                reader.feed(QByteArrayView(request).sliced(at, std::min<qsizetype>(4099, request.size() - at)), false);
            // Stop at the first decision, so that a reader that has finished is not fed again and
            // its answer is not overwritten.
            if (decision.outcome != Outcome::needMore)
                break;
        }
        EXPECT_EQ(decision.outcome, terminatorAt == 65536 ? Outcome::page : Outcome::badRequest) << terminatorAt;
    }

    // 65,537 bytes without a terminator are refused at once; an early end too.
    LocalTransferRequestReader flood = makeReader();
    // After 65,536 bytes a terminator could still start at offset 65,536, so the reader has to go
    // on waiting. The next byte takes that very offset, and as it is an a, no valid head is
    // possible any more.
    EXPECT_EQ(flood.feed(QByteArray(65536, 'a'), false).outcome, Outcome::needMore);
    EXPECT_EQ(flood.feed("a", false).outcome, Outcome::badRequest);
    LocalTransferRequestReader cut = makeReader();
    // The true marks the end of input. With no blank line seen, waiting would be pointless, so the
    // answer is a refusal and not needMore.
    EXPECT_EQ(cut.feed("GET / HTTP/1.1\r\n", true).outcome, Outcome::badRequest);
}

TEST(LocalTransferRequestReaderTest, ContentLengthAndTokenComparison)
{
    // A minus sign is judged by the value and not by its presence: -0 is 0 and passes, while the
    // table above refuses -1.
    EXPECT_EQ(LocalTransferRequestReader::parseContentLength(QStringLiteral("-0")), 0);
    // The largest qint64, 2^63 - 1, is still accepted; the table above refuses the number after
    // it.
    EXPECT_EQ(LocalTransferRequestReader::parseContentLength(QStringLiteral("9223372036854775807")),
              std::numeric_limits<qint64>::max());
    // These look at whether there is a value, not whether it is zero: a sign without digits and an
    // empty text give none.
    EXPECT_FALSE(LocalTransferRequestReader::parseContentLength(QStringLiteral("+")));
    EXPECT_FALSE(LocalTransferRequestReader::parseContentLength(QStringLiteral("")));
    // The Arabic-Indic three is a digit in Unicode but not in ASCII, and must not be read as 3.
    EXPECT_FALSE(LocalTransferRequestReader::parseContentLength(QStringLiteral("٣")));
    // Equal means same length and same bytes, so a prefix does not match and neither does an empty
    // token. The results are checked here; the time taken is not measured.
    EXPECT_TRUE(LocalTransferRequestReader::constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(LocalTransferRequestReader::constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(LocalTransferRequestReader::constantTimeEquals("abc", "abcd"));
    EXPECT_FALSE(LocalTransferRequestReader::constantTimeEquals("", "a"));
}
