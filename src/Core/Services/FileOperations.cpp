#include "Core/Services/FileOperations.h"

#include "Core/Services/FileDescriptor.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int FileOperations::renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the flag: a hard link fails just the same on a taken name (flags 0
    // links a symlink itself, not its target).
    if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), 0) == 0) {
        if (::unlink(source.constData()) != 0) {
            const int error = errno;
            ::unlink(target.constData());
            return error;
        }
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // File systems without hard links either: check, then rename.
    struct stat st;
    if (::lstat(target.constData(), &st) == 0)
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

int FileOperations::copyNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const int input = ::open(source.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (input < 0)
        return errno;
    const FileDescriptor in(input);
    struct stat st;
    if (::fstat(in.get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    const QFileInfo target(to);
    QByteArray temporary =
        QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    const int output = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (output < 0)
        return errno;
    FileDescriptor out(output);
    int failure = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failure = errno;
            break;
        }
        if (got == 0)
            break;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out.get(), buffer + written, size_t(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                failure = put < 0 ? errno : EIO;
                break;
            }
            written += put;
        }
        if (failure)
            break;
    }
    // Readable like an ordinary new file, not mkostemp's owner-only 0600.
    if (!failure && ::fchmod(out.get(), 0644) != 0)
        failure = errno;
    if (!failure && ::close(out.release()) != 0)
        failure = errno;
    if (!failure)
        failure = renameNoReplace(QFile::decodeName(temporary), to);
    if (failure)
        ::unlink(temporary.constData());
    return failure;
}

QString FileOperations::numberedName(const QString& fileName, int attempt)
{
    if (attempt <= 1)
        return fileName;
    const QFileInfo info(fileName);
    QString name = info.completeBaseName() + QStringLiteral(" %1").arg(attempt);
    if (!info.suffix().isEmpty())
        name += u'.' + info.suffix();
    return name;
}
