/*
 * Opens files through POSIX calls, reads a bounded number of bytes and decodes them without a
 * given encoding. A window read opens the path, seeks if needed and then fills a buffer. Failures
 * to open, seek or read throw, while undecodable bytes give an empty optional.
 */
#include "Features/Conversion/TextEncoding/TextFileInput.h"

#include "Core/Services/ProcessingError.h"
#include "Features/Conversion/TextEncoding/StrictTextCodec.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileDescriptor TextFileInput::openRegular(const QString& path)
{
    // O_NONBLOCK lets the open of a pipe with no writer return at once. The type is then checked
    // on the open descriptor, so it describes the very file that is read.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info;
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw ProcessingError::unreadableFile(path);
    return fd;
}

QByteArray TextFileInput::read(int fd, qsizetype limit, const QString& path)
{
    QByteArray bytes(limit, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < limit) {
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(limit - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw ProcessingError::unreadableFile(path);
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

std::pair<QByteArray, bool> TextFileInput::readWindow(const QString& path, qsizetype window, qint64 offset)
{
    const FileDescriptor fd = openRegular(path);
    if (offset > 0 && ::lseek(fd.get(), off_t(offset), SEEK_SET) != off_t(offset))
        throw ProcessingError::unreadableFile(path);
    // One extra byte reveals a longer file: with a window of 2048, getting 2049 bytes means cut,
    // 2048 or fewer means the end was reached.
    QByteArray bytes = read(fd.get(), window + 1, path);
    const bool cut = bytes.size() > window;
    bytes.truncate(window);
    return {bytes, cut};
}

std::optional<QString> TextFileInput::decodeWithFallback(QByteArrayView bytes)
{
    if (const auto marked = SupportedEncodings::fromByteOrderMark(bytes))
        return StrictTextDecoder::decodeAll(*marked, bytes);
    // UTF-8 goes first because its Chinese text often also decodes as GB 18030.
    if (auto text = StrictTextDecoder::decodeAll(SupportedEncoding::Utf8, bytes))
        return text;
    return StrictTextDecoder::decodeAll(SupportedEncoding::Gb18030, bytes);
}
