/*
 * Checks the text rules behind the share: which file names are accepted, how a taken name gets a
 * number, how names are written into HTML, links and headers, and the exact bytes of answers and
 * page. The work is mostly table-driven calls without a server; moving to a free name is the part
 * that needs a real directory. Decoding a download target and judging the name are separate steps,
 * so a decoded name still has to pass isAcceptable before it is used as a file name.
 */
#include "Core/Services/DirectoryHandle.h"
#include "Features/Conversion/LocalTransfer/LocalTransferAnswers.h"
#include "Features/Conversion/LocalTransfer/LocalTransferNames.h"
#include "Features/Conversion/LocalTransfer/LocalTransferPage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(LocalTransferNamesTest, AcceptableNamesAndFreeNumberedNames)
{
    // Two dots inside a name are harmless as text; it is a leading dot that gets a name refused,
    // as the next list shows.
    for (const QString& name :
         {QStringLiteral("a.txt"), QStringLiteral("报告.pdf"), QStringLiteral("a b"), QStringLiteral("x..y")})
        EXPECT_TRUE(LocalTransferNames::isAcceptable(name)) << name.toStdString();
    // Refused are the empty name, a leading dot, either kind of slash, control characters such as
    // tab and U+007F, the invisible direction mark U+200E, and names made of blanks alone,
    // including the wide space U+3000 and the no-break space U+00A0.
    for (const QString& name :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral(".hidden"), QStringLiteral("../x"),
          QStringLiteral("sub/f"), QStringLiteral("a\\b"), QStringLiteral("a\tb"), QStringLiteral("a\u200Eb"),
          QStringLiteral("a\u007Fb"), QStringLiteral(" "), QStringLiteral("   "), QStringLiteral("\u3000\u00A0")})
        EXPECT_FALSE(LocalTransferNames::isAcceptable(name)) << name.toStdString();

    // Number 0 means the name as it is. Otherwise the number goes before the last dot, unless that
    // dot is the first or last character: .profile and end. have no suffix to keep, so the number
    // is appended.
    const struct {
        QString name;
        int n;
        QString expected;
    } numbered[] = {
        {QStringLiteral("photo.jpg"), 0, QStringLiteral("photo.jpg")},
        {QStringLiteral("photo.jpg"), 2, QStringLiteral("photo (2).jpg")},
        {QStringLiteral("README"), 1, QStringLiteral("README (1)")},
        {QStringLiteral("archive.tar.gz"), 1, QStringLiteral("archive.tar (1).gz")},
        {QStringLiteral(".profile"), 1, QStringLiteral(".profile (1)")},
        {QStringLiteral("end."), 1, QStringLiteral("end. (1)")},
    };
    for (const auto& c : numbered)
        EXPECT_EQ(LocalTransferNames::numberedName(c.name, c.n), c.expected);

    QTemporaryDir dir;
    const DirectoryHandle folder = DirectoryHandle::open(dir.path());
    for (const char* name : {"photo.jpg", "photo (1).jpg", "s1", "s2"})
        QFile(dir.filePath(QString::fromUtf8(name))).open(QIODevice::WriteOnly);
    // Numbers are tried upwards from 0: photo.jpg and photo (1).jpg are taken, so s1 ends as photo
    // (2).jpg. The caller must use the returned name, since it can differ from the wished one.
    EXPECT_EQ(LocalTransferNames::moveToFreeName(folder, QStringLiteral("s1"), QStringLiteral("photo.jpg")).name,
              QStringLiteral("photo (2).jpg"));
    EXPECT_EQ(LocalTransferNames::moveToFreeName(folder, QStringLiteral("s2"), QStringLiteral("new.txt")).name,
              QStringLiteral("new.txt"));
    // A missing source comes back as an errno value in the result; it is not mistaken for a taken
    // name, which would call for the next number.
    EXPECT_EQ(LocalTransferNames::moveToFreeName(folder, QStringLiteral("gone"), QStringLiteral("x")).error, ENOENT);
}

TEST(LocalTransferNamesTest, EscapingAndEncoding)
{
    // Each ampersand is escaped once: the ones that belong to &lt; or &quot; must not turn into
    // &amp; again.
    EXPECT_EQ(LocalTransferNames::htmlEscaped(QStringLiteral("a&b <c>\"'.txt")),
              QStringLiteral("a&amp;b &lt;c&gt;&quot;&#39;.txt"));
    // Letters outside ASCII stay readable in a link, while the space, the dot and the ampersand
    // are percent-encoded. A bare & would end the name parameter early.
    EXPECT_EQ(LocalTransferNames::linkEncoded(QStringLiteral("我的 文件&1.pdf")),
              QStringLiteral("我的%20文件%261%2Epdf"));
    // A header has to stay ASCII, so here 报 is written as its three UTF-8 bytes E6 8A A5.
    EXPECT_EQ(LocalTransferNames::headerEncoded(QStringLiteral("报 a.pdf")), QByteArray("%E6%8A%A5%20a%2Epdf"));

    // An empty string means that the name parameter is there without a value; nullopt means a
    // wrong path, no name parameter, or a broken escape. %E6 alone is refused because it is the
    // start of a longer UTF-8 sequence. The first name wins, a plus sign stays a plus, and the
    // path is decoded too, so %64ownload matches download.
    const struct {
        QByteArray target;
        std::optional<QString> expected;
    } targets[] = {
        {"/download?name=a.txt", QStringLiteral("a.txt")},
        {"/download?name=a.txt&name=b.txt", QStringLiteral("a.txt")},
        {"/download?x=1&name=%E6%8A%A5%20a+b", QStringLiteral("报 a+b")},
        {"/download?name=sub%2Ffile.txt", QStringLiteral("sub/file.txt")}, // refused by the name check
        {"/download?name=", QString()},
        {"/download?foo=1", std::nullopt},
        {"/download?name", std::nullopt},
        {"/download?name=%zz", std::nullopt},
        {"/download?name=%E6", std::nullopt},
        {"/download?name=%", std::nullopt},
        {"/downloadx?name=a", std::nullopt},
        {"/%64ownload?name=a", QStringLiteral("a")},
    };
    for (const auto& c : targets)
        EXPECT_EQ(LocalTransferNames::downloadName(c.target), c.expected) << c.target.toStdString();
}

TEST(LocalTransferNamesTest, AnswersByteForByte)
{
    // The header lines these answers share, ending with the blank line that closes the head. The
    // comparison is exact, so even a changed order of headers fails.
    const QByteArray tail =
        "Cache-Control: no-store\r\nConnection: close\r\nReferrer-Policy: no-referrer\r\nX-Content-Type-Options: nosniff\r\n\r\n";
    EXPECT_EQ(LocalTransferAnswers::notFound(),
              "HTTP/1.1 404 Not Found\r\nContent-Length: 13\r\n" + tail + "404 Not Found");
    // Content-Length counts bytes, not characters: eight characters of three UTF-8 bytes each make
    // 24, and the four of the success text make 12.
    EXPECT_EQ(LocalTransferAnswers::badRequest(),
              "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 24\r\n" + tail
                  + QByteArray("上传失败，请重试"));
    EXPECT_EQ(LocalTransferAnswers::uploadSucceeded(),
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 12\r\n" + tail
                  + QByteArray("上传成功"));
    // A file of size 0 still announces its length. The filename* form carries the name
    // percent-encoded as UTF-8, which keeps the header ASCII.
    EXPECT_EQ(LocalTransferAnswers::downloadHead(QStringLiteral("报告 1.pdf"), 0),
              "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
              "Content-Disposition: attachment; filename*=UTF-8''%E6%8A%A5%E5%91%8A%201%2Epdf\r\nContent-Length: 0\r\n"
                  + tail);
}

TEST(LocalTransferNamesTest, PageListsEscapedNamesWithTokenLinks)
{
    // The same name is written in two ways, HTML-escaped as visible text and percent-encoded in
    // the link. The base path comes with its slashes at both ends, so links are formed by
    // appending to it.
    const QByteArray page = LocalTransferPage::html({{QStringLiteral("a&b <c>.txt"), QStringLiteral("5 bytes")},
                                                     {QStringLiteral("我的 文件.pdf"), QStringLiteral("1 MB")}},
                                                    QStringLiteral("/tok/"));
    EXPECT_TRUE(page.contains("<span class=\"file-name\">a&amp;b &lt;c&gt;.txt</span>"));
    EXPECT_TRUE(
        page.contains("href=\"/tok/download?name=我的%20文件%2Epdf\" download class=\"btn-download\">下载</a>"));
    EXPECT_TRUE(page.contains("data-base=\"/tok/\""));
    EXPECT_FALSE(page.contains("iPhone"));
    EXPECT_FALSE(page.contains("<li class='empty-tip'>"));
    // The hint for an empty box replaces the list entries; the page with two files above must not
    // contain it.
    const QByteArray empty = LocalTransferPage::html({}, QStringLiteral("/tok/"));
    EXPECT_TRUE(empty.contains("<li class='empty-tip'>电脑暂存区暂无文件</li>"));
    EXPECT_TRUE(empty.contains("<title>Tolvane - 局域网极速互传</title>"));
}
