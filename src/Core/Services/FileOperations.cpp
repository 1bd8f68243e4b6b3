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
