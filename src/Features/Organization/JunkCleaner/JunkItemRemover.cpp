/*
 * Deletes one scanned entry or moves it to the Trash, working through open folder descriptors
 * instead of full paths, so that what was checked is the folder the removal then acts in. remove()
 * compares the paths, opens the scan root and asks the guard about its real location, walks down
 * folder by folder, and compares the entry with what the scan recorded. Only then does it touch
 * anything. A check that fails ends the call with an outcome saying why.
 */
#include "Features/Organization/JunkCleaner/JunkItemRemover.h"

#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileDescriptor.h"
#include "Core/Services/FileSystemError.h"
#include "Features/Organization/JunkCleaner/JunkRemovalGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// The path a descriptor really names, links resolved.
QString pathOf(int fd)
{
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

bool matchesType(const struct stat& info, JunkItem::EntryType type)
{
    // The caller's stat does not follow links, so a link counts as a symlink whatever it points
    // to. The type `other` takes what is left, such as sockets, pipes and devices.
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
    // For a.txt in Trash/files this removes Trash/info/a.txt.trashinfo. Failures are passed over
    // silently, since the item itself is already gone by then.
    if (QFileInfo(filesFolder).fileName() != QLatin1String("files"))
        return;
    const QString infoFolder = QFileInfo(filesFolder).path() + QStringLiteral("/info");
    FileDescriptor info(::open(QFile::encodeName(infoFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!info.isOpen() || !JunkRemovalGuard::allowsInside(pathOf(info.get())))
        return;
    const QByteArray infoName = QFile::encodeName(name + QStringLiteral(".trashinfo"));
    struct stat entry {};
    if (::fstatat(info.get(), infoName.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(entry.st_mode))
        ::unlinkat(info.get(), infoName.constData(), 0);
}

} // namespace

JunkItemRemover::Result JunkItemRemover::remove(const JunkItem& item, const JunkTrash* trash, TrashScope scope)
{
    // Cleaning drops a trailing slash, which the cut by root.size() below relies on.
    const QString root = QDir::cleanPath(item.scanRoot);
    if (item.scanRoot.isEmpty() || !JunkRemovalGuard::isStrictlyInside(item.id, root))
        return {JunkRemovalOutcome::outsideScanRoot, {}};

    FileDescriptor rootFd(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!rootFd.isOpen())
        return {errno == ENOENT ? JunkRemovalOutcome::missing : JunkRemovalOutcome::failed, FileSystemError::describe(errno)};
    // Checked on the opened folder, so a root swapped for a link after the scan is caught.
    const QString realRoot = pathOf(rootFd.get());
    if (!JunkRemovalGuard::allowsInside(realRoot))
        return {JunkRemovalOutcome::refusedByGuard, {}};

    // Down to the item's folder one real folder at a time.
    const QStringList parts = item.id.mid(root.size() + (root == QLatin1String("/") ? 0 : 1)).split(QLatin1Char('/'));
    // Raw descriptors with no owner, so each return from here on must run closeAll() first; rootFd
    // is not among them. For root /a and id /a/b/c/f the parts are b, c and f: the loop opens b
    // and c, and parentFd ends on c, the folder that holds f.
    std::vector<int> opened;
    int parentFd = rootFd.get();
    auto closeAll = [&opened] {
        for (int fd : opened)
            ::close(fd);
    };
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(parentFd, QFile::encodeName(parts.at(i)).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // Saved first, because close() may overwrite errno.
            const int error = errno;
            closeAll();
            if (error == ENOENT)
                return {JunkRemovalOutcome::missing, {}};
            // With O_NOFOLLOW and O_DIRECTORY these errors mean that a link or a non-folder now
            // stands where the scan passed through a folder.
            if (error == ELOOP || error == ENOTDIR)
                return {JunkRemovalOutcome::changedType, {}};
            return {JunkRemovalOutcome::failed, FileSystemError::describe(error)};
        }
        opened.push_back(next);
        parentFd = next;
    }

    const QByteArray name = QFile::encodeName(parts.last());
    struct stat info {};
    if (::fstatat(parentFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        closeAll();
        return {error == ENOENT ? JunkRemovalOutcome::missing : JunkRemovalOutcome::failed, FileSystemError::describe(error)};
    }
    // An entry replaced under the same name is caught by its inode, which is unique only within
    // one device, so both are compared. A recorded inode of 0 skips this and leaves the type check
    // alone.
    if (!matchesType(info, item.entryType)
        || (item.inode != 0 && (quint64(info.st_ino) != item.inode || quint64(info.st_dev) != item.device))) {
        closeAll();
        return {JunkRemovalOutcome::changedType, {}};
    }

    int error = 0;
    qint64 removed = 0;
    // With a trash given, regular files are moved there in either scope, but folders and links
    // only with TrashScope::everything; otherwise they are deleted below.
    if (trash && (S_ISREG(info.st_mode) || scope == TrashScope::everything)) {
        const JunkTrash::Outcome moved = trash->moveIntoTrash(parentFd, pathOf(parentFd), name);
        closeAll();
        if (moved.error)
            return {JunkRemovalOutcome::failed, moved.reason, 0};
        // st_blocks counts units of 512 bytes, so 8 blocks give 4096.
        return {JunkRemovalOutcome::removed, {}, qint64(info.st_blocks) * 512};
    }
    if (S_ISDIR(info.st_mode)) {
        error = DirectoryHandle::removeAllAt(parentFd, name.constData(), &removed);
    } else if (::unlinkat(parentFd, name.constData(), 0) == 0) {
        removed = DirectoryHandle::freedByUnlink(info);
    } else {
        error = errno;
    }
    closeAll();
    // The count goes out with a failure too, since a folder may have been emptied in part.
    if (error)
        return {error == ENOENT ? JunkRemovalOutcome::missing : JunkRemovalOutcome::failed, FileSystemError::describe(error), removed};
    // Only an entry directly in the root has its own .trashinfo: files/a.txt gives one part, while
    // files/dir/b.txt gives two and is skipped.
    if (item.category == JunkCategoryType::trashBin && parts.size() == 1)
        removeTrashInfo(root, parts.last());
    return {JunkRemovalOutcome::removed, {}, removed};
}
