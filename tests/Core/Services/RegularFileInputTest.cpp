/*
 * Checks how input files are opened and how their paths are kept. The first test makes one entry
 * of each refused kind and compares the error text with the localized message for that kind, then
 * opens a regular file and looks at its descriptor. The second follows a file name that is not
 * valid UTF-8 through text and URLs and expects the original bytes back.
 */
#include "Core/Services/NativePath.h"
#include "Core/Services/RegularFileInput.h"

#include "Core/Localization/AppLocalization.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The reason a refused open gives, or "" when the file opened.
QString refusalReason(const QByteArray& path, const QString& shownName)
{
    try {
        RegularFileInput::open(path, shownName);
    } catch (const ProcessingError& error) {
        EXPECT_EQ(error.errorCase(), ProcessingError::Case::UnreadableFile);
        return error.errorDescription();
    }
    return {};
}

} // namespace

// A FIFO nobody writes to would block a plain open() for ever; each kind is refused by name.
TEST(RegularFileInput, RefusesWhatIsNoRegularFileWithoutWaiting)
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    ASSERT_EQ(::mkfifo((root + "/pipe").constData(), 0600), 0);
    QFile regular(dir.filePath(QStringLiteral("plain.txt")));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.write("data");
    regular.close();
    // Binding below creates the socket's entry in the folder; nobody has to listen for the test.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = root + "/sock";
    // sun_path is a small fixed array, so a long temporary folder could overflow it. Strictly less
    // leaves room for the final NUL, which the zeroed address already holds.
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        QByteArray path;
        QString key;
    };
    // The expected text is built from the same name passed to open, so the message must carry the
    // shown name and not the path.
    const QList<Case> cases = {
        {root + "/pipe", QStringLiteral("file-input.fifo.format")},
        {"/dev/null", QStringLiteral("file-input.device.format")},
        {root + "/sock", QStringLiteral("file-input.socket.format")},
        {root, QStringLiteral("file-input.folder.format")},
        {root + "/gone", QStringLiteral("file-input.missing.format")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusalReason(c.path, QStringLiteral("shown")),
                  AppLocalization::format(c.key, {QStringLiteral("shown")}))
            << c.path.constData();
    ::close(sock);

    // The word struct is required, since stat is also the name of a function.
    struct stat info {};
    const FileDescriptor file =
        RegularFileInput::open(QFile::encodeName(regular.fileName()), QStringLiteral("plain.txt"), &info);
    ASSERT_TRUE(file.isOpen());
    // The four bytes of "data", filled in by the open call itself.
    EXPECT_EQ(info.st_size, 4);
    EXPECT_EQ(::fcntl(file.get(), F_GETFL) & O_NONBLOCK, 0) << "reads block again, as on any regular file";
}

// "café.pdf" in Latin-1: decoding loses the byte, and encoding the text back names nothing.
TEST(NativePath, KeepsANameThatIsNotUtf8)
{
    QTemporaryDir dir;
    // E9 begins a longer sequence in UTF-8 and the dot after it cannot continue one, so the name
    // is invalid there.
    const QByteArray native = QFile::encodeName(dir.path()) + "/caf\xE9.pdf";
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    const QString lossy = QFile::decodeName(native);
    // A precondition: if this locale kept the byte, the checks below would prove nothing.
    ASSERT_NE(QFile::encodeName(lossy), native) << "the round trip through text is lossy here";
    // The text holds a replacement character, so the bytes can only come from matching it against
    // the entries of the folder.
    EXPECT_EQ(NativePath::fromText(lossy), native) << "found again in its folder";
    // Percent-encoding carries the byte as %E9, so this URL loses nothing, while the one made from
    // the text has already lost it.
    EXPECT_EQ(NativePath::fromUrl(QUrl::fromEncoded("file://" + native.toPercentEncoding("/"))), native) << "a drop";
    EXPECT_EQ(NativePath::fromUrl(QUrl::fromLocalFile(lossy)), native) << "Qt's own dialog";
    EXPECT_EQ(NativePath::displayName(native), QStringLiteral("caf\uFFFD.pdf"));
    const QString plain = dir.filePath(QStringLiteral("plain é.txt"));
    // This file is never created, so the result cannot depend on finding it.
    EXPECT_EQ(NativePath::fromText(plain), QFile::encodeName(plain)) << "valid names are left alone";
}
