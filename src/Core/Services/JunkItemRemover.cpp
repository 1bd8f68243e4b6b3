/*
 * Removes one scanned item, for good or into the Trash, once it has proved to be the entry the
 * scan recorded. The path is checked against the scan root first, then the parent folder is
 * opened, and from there the entry is examined and removed by name through that open descriptor.
 * Each way of stopping has its own outcome, which the cleaning job counts as a failure. An item
 * removed directly from a Trash's files folder takes its info record with it.
 */
#include "Core/Services/JunkItemRemover.h"

#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileDescriptor.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/GuardedFileRemoval.h"
#include "Core/Services/RemovalGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool matchesType(const struct stat& info, JunkItem::EntryType type)
{
    switch (type) {
    case JunkItem::EntryType::regularFile:
        return S_ISREG(info.st_mode);
    case JunkItem::EntryType::directory:
        return S_ISDIR(info.st_mode);
    case JunkItem::EntryType::symlink:
        return S_ISLNK(info.st_mode);
    case JunkItem::EntryType::other:
        // Whatever is left, such as sockets, pipes and devices.
        return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode);
    }
    return false;
}

// The freedesktop Trash keeps "<Trash>/info/<name>.trashinfo" beside "<Trash>/files/<name>".
void removeTrashInfo(const QString& filesFolder, const QString& name)
{
    if (QFileInfo(filesFolder).fileName() != QLatin1String("files"))
        return;
    // "/home/ann/Trash/files" leads to "/home/ann/Trash/info".
    const QString infoFolder = QFileInfo(filesFolder).path() + QStringLiteral("/info");
    // O_NOFOLLOW refuses a link in place of the info folder, and the guard is asked about the path
    // of the folder really opened.
    FileDescriptor info(
        ::open(QFile::encodeName(infoFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!info.isOpen() || !RemovalGuard::allowsInside(GuardedFileRemoval::pathOf(info.get())))
        return;
    const QByteArray infoName = QFile::encodeName(name + QStringLiteral(".trashinfo"));
    struct stat entry {};
    // Only a regular file is unlinked. Errors are ignored, because the item itself is already gone
    // by now.
    if (::fstatat(info.get(), infoName.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(entry.st_mode))
        ::unlinkat(info.get(), infoName.constData(), 0);
}

} // namespace

JunkItemRemover::Result JunkItemRemover::remove(const JunkItem& item, const TrashMover* trash, TrashScope scope)
{
    const QString root = QDir::cleanPath(item.scanRoot);
    if (item.scanRoot.isEmpty() || !RemovalGuard::isStrictlyInside(item.id, root))
        return {JunkRemovalOutcome::outsideScanRoot, {}};
    // What the scan did not record cannot be checked, so it is never removed.
    if (!item.identity.isRecorded() || !item.scanRootIdentity.isRecorded())
        return {JunkRemovalOutcome::changedType, {}};

    // Held open until the end, so the check and the removal act on the same folder even if a
    // folder above it is renamed meanwhile.
    GuardedFileRemoval::Parent parent = GuardedFileRemoval::openParent(
        QFile::encodeName(root), QFile::encodeName(QDir::cleanPath(item.id)), &item.scanRootIdentity);
    if (!parent.fd.isOpen()) {
        switch (parent.failure.outcome) {
        case GuardedFileRemoval::Outcome::missing:
            return {JunkRemovalOutcome::missing, {}};
        case GuardedFileRemoval::Outcome::changed:
            return {JunkRemovalOutcome::changedType, {}};
        case GuardedFileRemoval::Outcome::refusedByGuard:
            return {JunkRemovalOutcome::refusedByGuard, {}};
        default:
            return {JunkRemovalOutcome::failed, parent.failure.reason};
        }
    }
    const int parentFd = parent.fd.get();
    // The path below the root, in pieces: "/a/files/b/c" under "/a/files" gives "b" and "c". The
    // root "/" already ends in the separator, so no extra character is skipped.
    const QStringList parts = item.id.mid(root.size() + (root == QLatin1String("/") ? 0 : 1)).split(QLatin1Char('/'));
    const QByteArray name = parent.name;
    struct stat info {};
    if (::fstatat(parentFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // Saved at once, since later calls may overwrite errno.
        const int error = errno;
        return {error == ENOENT ? JunkRemovalOutcome::missing : JunkRemovalOutcome::failed,
                FileSystemError::describe(error)};
    }
    // The same entry the scan listed; a cache or log may have been written to since, which is
    // what such files do, but another file under its name is refused.
    if (!matchesType(info, item.entryType) || !item.identity.isSameEntry(info))
        return {JunkRemovalOutcome::changedType, {}};

    int error = 0;
    qint64 removed = 0;
    // Without the wider scope only regular files are moved; a folder or link is deleted below even
    // when a Trash is given.
    if (trash && (S_ISREG(info.st_mode) || scope == TrashScope::everything)) {
        const TrashMover::Outcome moved = trash->moveIntoTrash(parentFd, parent.realPath, name);
        // A failed move ends here and never turns into a permanent deletion.
        if (moved.error)
            return {JunkRemovalOutcome::failed, moved.reason, 0};
        // st_blocks counts units of 512 bytes, so 8 blocks make 4096 bytes.
        return {JunkRemovalOutcome::removed, {}, qint64(info.st_blocks) * 512, true};
    }
    if (S_ISDIR(info.st_mode)) {
        error = DirectoryHandle::removeAllAt(parentFd, name.constData(), &removed);
    } else if (::unlinkat(parentFd, name.constData(), 0) == 0) {
        removed = DirectoryHandle::freedByUnlink(info);
    } else {
        error = errno;
    }
    // `removed` is returned with the error too, so what a folder lost before it failed still
    // reaches the totals.
    if (error)
        return {error == ENOENT ? JunkRemovalOutcome::missing : JunkRemovalOutcome::failed,
                FileSystemError::describe(error), removed};
    // Only a direct child of the root can have a record; something deeper, such as "b/c", belongs
    // to a trashed folder that has its own.
    if (item.category == JunkCategoryType::trashBin && parts.size() == 1)
        removeTrashInfo(root, parts.last());
    return {JunkRemovalOutcome::removed, {}, removed};
}
