#include "Features/Organization/JunkCleaner/JunkItemRemover.h"

#include "Core/Services/DirectoryHandle.h"
#include "Features/Organization/JunkCleaner/JunkRemovalGuard.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {
// Closes a descriptor when it leaves scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The path a descriptor really names, links resolved.
QString pathOf(int fd)
{
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

bool matchesType(const struct stat& info, JunkItem::EntryType type)
{
    switch (type) {
    case JunkItem::EntryType::regularFile: return S_ISREG(info.st_mode);
    case JunkItem::EntryType::directory: return S_ISDIR(info.st_mode);
    case JunkItem::EntryType::symlink: return S_ISLNK(info.st_mode);
    case JunkItem::EntryType::other:
        return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode);
    }
    return false;
}

// The freedesktop Trash keeps "<Trash>/info/<name>.trashinfo" beside "<Trash>/files/<name>".
void removeTrashInfo(const QString& filesFolder, const QString& name)
{
    if (QFileInfo(filesFolder).fileName() != QLatin1String("files"))
        return;
    const QString infoFolder = QFileInfo(filesFolder).path() + QStringLiteral("/info");
    Descriptor info(::open(QFile::encodeName(infoFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (info.fd < 0 || !JunkRemovalGuard::allowsInside(pathOf(info.fd)))
        return;
    const QByteArray infoName = QFile::encodeName(name + QStringLiteral(".trashinfo"));
    struct stat entry {};
    if (::fstatat(info.fd, infoName.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(entry.st_mode))
        ::unlinkat(info.fd, infoName.constData(), 0);
}

// Moves `name` (inside `parentFd`) into the freedesktop Trash: a unique name in files/, its
// original location in info/. Returns an errno value.
int moveIntoTrash(int parentFd, const QByteArray& name, const QString& originalPath, const QString& trashFolder)
{
    QDir().mkpath(trashFolder + QStringLiteral("/files"));
    QDir().mkpath(trashFolder + QStringLiteral("/info"));
    Descriptor files(::open(QFile::encodeName(trashFolder + QStringLiteral("/files")).constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Descriptor info(::open(QFile::encodeName(trashFolder + QStringLiteral("/info")).constData(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (files.fd < 0 || info.fd < 0)
        return ENOENT;
    if (!JunkRemovalGuard::allowsInside(pathOf(files.fd)))
        return EPERM;
    const QString base = QFile::decodeName(name);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString trashedName = attempt == 0 ? base : QStringLiteral("%1.%2").arg(base).arg(attempt);
        const QByteArray infoName = QFile::encodeName(trashedName + QStringLiteral(".trashinfo"));
        // The info file is created exclusively first: it reserves the name.
        const int infoFd = ::openat(info.fd, infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (infoFd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        const QByteArray text = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(originalPath, "/") + "\nDeletionDate="
            + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
        const bool written = ::write(infoFd, text.constData(), size_t(text.size())) == text.size();
        ::close(infoFd);
        const QByteArray target = QFile::encodeName(trashedName);
        struct stat existing {};
        if (written && ::fstatat(files.fd, target.constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0
            && ::renameat(parentFd, name.constData(), files.fd, target.constData()) == 0)
            return 0;
        const int error = written ? (errno ? errno : EEXIST) : EIO;
        ::unlinkat(info.fd, infoName.constData(), 0);
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}
} // namespace

JunkItemRemover::Result JunkItemRemover::remove(const JunkItem& item, const QString& trashFolder)
{
    const QString root = QDir::cleanPath(item.scanRoot);
    if (item.scanRoot.isEmpty() || !JunkRemovalGuard::isStrictlyInside(item.id, root))
        return {JunkRemovalOutcome::outsideScanRoot, {}};

    Descriptor rootFd(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (rootFd.fd < 0)
        return {errno == ENOENT ? JunkRemovalOutcome::missing : JunkRemovalOutcome::failed, errorText(errno)};
    // Checked on the opened folder, so a root swapped for a link after the scan is caught.
    const QString realRoot = pathOf(rootFd.fd);
    if (!JunkRemovalGuard::allowsInside(realRoot))
        return {JunkRemovalOutcome::refusedByGuard, {}};

    // Down to the item's folder one real folder at a time.
    const QStringList parts = item.id.mid(root.size() + (root == QLatin1String("/") ? 0 : 1)).split(QLatin1Char('/'));
    std::vector<int> opened;
    int parentFd = rootFd.fd;
    auto closeAll = [&opened] {
        for (int fd : opened)
            ::close(fd);
    };
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(parentFd, QFile::encodeName(parts.at(i)).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int error = errno;
            closeAll();
            if (error == ENOENT)
                return {JunkRemovalOutcome::missing, {}};
            if (error == ELOOP || error == ENOTDIR)
                return {JunkRemovalOutcome::changedType, {}};
            return {JunkRemovalOutcome::failed, errorText(error)};
        }
        opened.push_back(next);
        parentFd = next;
    }

    const QByteArray name = QFile::encodeName(parts.last());
    struct stat info {};
    if (::fstatat(parentFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        closeAll();
        return {error == ENOENT ? JunkRemovalOutcome::missing : JunkRemovalOutcome::failed, errorText(error)};
    }
    if (!matchesType(info, item.entryType)) {
        closeAll();
        return {JunkRemovalOutcome::changedType, {}};
    }

    int error = 0;
    if (!trashFolder.isEmpty() && S_ISREG(info.st_mode)) {
        error = moveIntoTrash(parentFd, name, item.id, trashFolder);
    } else if (S_ISDIR(info.st_mode)) {
        error = DirectoryHandle::removeAllAt(parentFd, name.constData());
    } else if (::unlinkat(parentFd, name.constData(), 0) != 0) {
        error = errno;
    }
    closeAll();
    if (error)
        return {error == ENOENT ? JunkRemovalOutcome::missing : JunkRemovalOutcome::failed, errorText(error)};
    if (item.category == JunkCategoryType::trashBin && parts.size() == 1)
        removeTrashInfo(root, parts.last());
    return {JunkRemovalOutcome::removed, {}};
}
