#include "Core/Services/TrashMover.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileDescriptor.h"
#include "Core/Services/FileSystemError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

// One Trash folder opened for use, or why it cannot be used.
struct Opened {
    FileDescriptor fd;
    QString path;
    int error = 0;
    QString reason;
};

Opened refused(const QString& path, int error, const QString& reason)
{
    Opened result;
    result.path = path;
    result.error = error;
    result.reason = reason;
    return result;
}

Opened unavailable(const QString& path, int error)
{
    return refused(path, error,
                   AppLocalization::format(QStringLiteral("junk.trash.unavailable.format"),
                                           {path, FileSystemError::describe(error)}));
}

// Opens the folder `name` of `parentFd`, making it (0700) when it is missing. Never follows a
// link: a link or a file in its place is refused before anything is made inside it, and so
// is a folder that belongs to someone else.
Opened openOwnFolder(int parentFd, const QString& parentPath, const QString& name, uid_t uid)
{
    const QString path =
        parentPath == QLatin1String("/") ? QLatin1Char('/') + name : parentPath + QLatin1Char('/') + name;
    const QByteArray raw = QFile::encodeName(name);
    bool made = false;
    struct stat info {};
    if (::fstatat(parentFd, raw.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return unavailable(path, errno);
        if (::mkdirat(parentFd, raw.constData(), 0700) != 0 && errno != EEXIST)
            return unavailable(path, errno);
        made = true;
    }
    FileDescriptor fd(::openat(parentFd, raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen()) {
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR)
            return refused(path, error,
                           AppLocalization::format(QStringLiteral("junk.trash.not-folder.format"), {path}));
        return unavailable(path, error);
    }
    if (::fstat(fd.get(), &info) != 0)
        return unavailable(path, errno);
    if (info.st_uid != uid)
        return refused(path, EPERM, AppLocalization::format(QStringLiteral("junk.trash.foreign.format"), {path}));
    // The umask must not widen or narrow a Trash made here.
    if (made)
        ::fchmod(fd.get(), 0700);
    Opened result;
    result.fd = std::move(fd);
    result.path = path;
    return result;
}

// "$topdir/.Trash/$uid", usable only when ".Trash" is a real folder with the sticky bit.
Opened sharedTopdirTrash(int topFd, const QString& topdir, uid_t uid)
{
    const QString path = QDir::cleanPath(topdir + QStringLiteral("/.Trash"));
    struct stat info {};
    if (::fstatat(topFd, ".Trash", &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)
        || !(info.st_mode & S_ISVTX))
        return refused(path, ENOENT, {});
    FileDescriptor shared(::openat(topFd, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!shared.isOpen())
        return refused(path, errno, {});
    return openOwnFolder(shared.get(), path, QString::number(uid), uid);
}

QString nearestExisting(QString path)
{
    while (!path.isEmpty() && !QFileInfo::exists(path) && path != QLatin1String("/"))
        path = QFileInfo(path).path();
    return path;
}

// The path is the file's own bytes, percent-encoded, so a name that is not UTF-8 comes back
// as it was when the file is restored.
QByteArray infoText(const QByteArray& originalPath)
{
    return "[Trash Info]\nPath=" + originalPath.toPercentEncoding("/") + "\nDeletionDate="
           + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() + "\n";
}

// Renames `name` of `parentFd` into `files` under a free name, its info file written first
// (created exclusively, it reserves the name). Returns an errno value.
int moveInto(int parentFd, const QByteArray& name, int filesFd, int infoFd, const QByteArray& infoPath)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Bytes throughout: the name in the Trash is the file's own name, whatever its encoding.
        const QByteArray trashedName = attempt == 0 ? name : name + '.' + QByteArray::number(attempt);
        const QByteArray infoName = trashedName + ".trashinfo";
        const int infoFile =
            ::openat(infoFd, infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (infoFile < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        const QByteArray text = infoText(infoPath);
        const bool written = ::write(infoFile, text.constData(), size_t(text.size())) == text.size();
        const int writeError = written ? 0 : (errno ? errno : EIO);
        ::close(infoFile);
        if (!written) {
            ::unlinkat(infoFd, infoName.constData(), 0);
            return writeError;
        }
        const QByteArray& target = trashedName;
        if (::renameat2(parentFd, name.constData(), filesFd, target.constData(), RENAME_NOREPLACE) == 0)
            return 0;
        int error = errno;
        if (error == EINVAL || error == ENOSYS) {
            // File systems without the flag: look first, then rename.
            struct stat existing {};
            if (::fstatat(filesFd, target.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
                error = EEXIST;
            else
                error = ::renameat(parentFd, name.constData(), filesFd, target.constData()) == 0 ? 0 : errno;
            if (error == 0)
                return 0;
        }
        ::unlinkat(infoFd, infoName.constData(), 0);
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

} // namespace

TrashMover::TrashMover(QString homeTrash, TopdirOf topdirOf, uid_t uid)
    : m_homeTrash(QDir::cleanPath(std::move(homeTrash))), m_topdirOf(topdirOf ? std::move(topdirOf) : systemTopdirs()),
      m_uid(uid)
{
}

TrashMover::TopdirOf TrashMover::systemTopdirs()
{
    return [](const QString& folder) {
        const QStorageInfo storage(folder);
        return storage.isValid() ? QDir::cleanPath(storage.rootPath()) : QString();
    };
}

TrashMover::Outcome TrashMover::moveIntoTrash(int parentFd, const QString& parentPath, const QByteArray& name) const
{
    return moveIntoTrash(parentFd, QFile::encodeName(parentPath), name);
}

TrashMover::Outcome TrashMover::moveIntoTrash(int parentFd, const QByteArray& nativeParentPath,
                                              const QByteArray& name) const
{
    QByteArray nativeParent = nativeParentPath;
    while (nativeParent.size() > 1 && nativeParent.endsWith('/'))
        nativeParent.chop(1);
    const QByteArray originalPath = (nativeParent == "/" ? QByteArray() : nativeParent) + '/' + name;
    const QString parentPath = QFile::decodeName(nativeParent);
    const QString topdir = m_topdirOf(parentPath);
    if (topdir.isEmpty())
        return {ENODEV, AppLocalization::format(QStringLiteral("junk.trash.no-volume.format"), {parentPath})};

    Opened trash;
    // Relative to the folder the Trash lies in, for "$topdir/.Trash-$uid" only; the other
    // two hold absolute paths.
    QByteArray infoPath = originalPath;
    if (m_topdirOf(nearestExisting(m_homeTrash)) == topdir) {
        const QString dataHome = QFileInfo(m_homeTrash).path();
        // The user's own data folder may be made; the Trash inside it is checked below.
        FileDescriptor data(QDir().mkpath(dataHome)
                                ? ::open(QFile::encodeName(dataHome).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                : -1);
        if (!data.isOpen()) {
            const Opened failed = unavailable(dataHome, errno ? errno : ENOENT);
            return {failed.error, failed.reason};
        }
        trash = openOwnFolder(data.get(), dataHome, QFileInfo(m_homeTrash).fileName(), m_uid);
    } else {
        FileDescriptor top(
            ::open(QFile::encodeName(topdir).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!top.isOpen()) {
            const Opened failed = unavailable(topdir, errno);
            return {failed.error, failed.reason};
        }
        trash = sharedTopdirTrash(top.get(), topdir, m_uid);
        if (!trash.fd.isOpen()) {
            trash = openOwnFolder(top.get(), topdir, QStringLiteral(".Trash-%1").arg(m_uid), m_uid);
            const QByteArray top = QFile::encodeName(topdir);
            const QByteArray prefix = top.endsWith('/') ? top : top + '/';
            if (originalPath.startsWith(prefix) && originalPath.size() > prefix.size())
                infoPath = originalPath.mid(prefix.size());
        }
    }
    if (!trash.fd.isOpen())
        return {trash.error, trash.reason};

    Opened files = openOwnFolder(trash.fd.get(), trash.path, QStringLiteral("files"), m_uid);
    if (!files.fd.isOpen())
        return {files.error, files.reason};
    Opened info = openOwnFolder(trash.fd.get(), trash.path, QStringLiteral("info"), m_uid);
    if (!info.fd.isOpen())
        return {info.error, info.reason};
    const int error = moveInto(parentFd, name, files.fd.get(), info.fd.get(), infoPath);
    if (error)
        return {error, FileSystemError::describe(error)};
    return {};
}
