/*
 * Moves one scanned file to the Trash or unlinks it, working from an open descriptor of its folder
 * instead of its path. Both removals go through checkedEntry, which opens the folder with
 * openParent and compares the entry with the scan. An open descriptor in what comes back means the
 * checks passed; a closed one means the failure field holds the answer. The removal then names the
 * file relative to that same descriptor, so a folder on the way that is renamed or swapped in
 * between cannot redirect it.
 */
#include "Core/Services/GuardedFileRemoval.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/RemovalGuard.h"
#include "Core/Services/TrashMover.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

namespace {

// Sets freedBytes to 0; a caller that knows the size fills it in afterwards. The error number
// chooses the text only for trashRefused and failed, so those two need a real errno.
GuardedFileRemoval::Result guardedResult(GuardedFileRemoval::Outcome outcome, int error = 0)
{
    using Outcome = GuardedFileRemoval::Outcome;
    QString reason;
    switch (outcome) {
    case Outcome::moved:
    case Outcome::removed:
        break;
    case Outcome::missing:
        reason = AppLocalization::string(QStringLiteral("disk.skip.missing"));
        break;
    case Outcome::changed:
        reason = AppLocalization::string(QStringLiteral("disk.skip.changed"));
        break;
    case Outcome::refusedByGuard:
        reason = AppLocalization::string(QStringLiteral("disk.skip.guard"));
        break;
    case Outcome::trashRefused:
    case Outcome::failed:
        reason = FileSystemError::describe(error);
        break;
    }
    return {outcome, error, reason, 0};
}

// A folder on the way that would not open: gone, swapped for a link or a file, or failing.
GuardedFileRemoval::Result folderOpenFailure(int error)
{
    using Outcome = GuardedFileRemoval::Outcome;
    // A link met with O_NOFOLLOW gives ELOOP or ENOTDIR, and a plain file met with O_DIRECTORY
    // gives ENOTDIR. Other errors, such as EACCES, count as failed and keep the system's message.
    return guardedResult(error == ENOENT                        ? Outcome::missing
                         : (error == ELOOP || error == ENOTDIR) ? Outcome::changed
                                                                : Outcome::failed,
                         error);
}

// Drops empty and "." parts: "/a//b/./c/" becomes "/a/b/c", and "/" stays "/". A ".." is kept for
// openParent to refuse. The result starts with a slash even for a relative path, so openParent
// tests the original paths for theirs.
QByteArray cleanNativePath(const QByteArray& path)
{
    QList<QByteArray> kept;
    for (const QByteArray& part : path.split('/'))
        if (!part.isEmpty() && part != ".")
            kept.append(part);
    return '/' + kept.join('/');
}

// The folder and the entry the scanned file should be, checked against the scan.
struct GuardedEntry {
    GuardedFileRemoval::Parent parent;
    // Filled by fstatat and meaningful only while parent.fd is open; the removals read the size
    // and link count from it.
    struct stat info {};
};

GuardedEntry checkedEntry(const QByteArray& root, const ScannedFileIdentity& expected,
                          const ScannedFileIdentity* expectedRoot)
{
    GuardedEntry entry;
    // Single files only; an entry whose identity was never recorded matches nothing.
    if (expected.kind != ScannedFileIdentity::Kind::file) {
        entry.parent.failure = guardedResult(GuardedFileRemoval::Outcome::changed);
        return entry;
    }
    entry.parent = GuardedFileRemoval::openParent(root, expected.nativePath, expectedRoot);
    if (!entry.parent.fd.isOpen())
        return entry;
    // AT_SYMLINK_NOFOLLOW describes a link itself, so a link put in the file's place is compared
    // as a link and not as its target.
    if (::fstatat(entry.parent.fd.get(), entry.parent.name.constData(), &entry.info, AT_SYMLINK_NOFOLLOW) != 0) {
        // Saved first, because building the result may overwrite errno.
        const int error = errno;
        entry.parent.failure = guardedResult(
            error == ENOENT ? GuardedFileRemoval::Outcome::missing : GuardedFileRemoval::Outcome::failed, error);
        entry.parent.fd = FileDescriptor();
        return entry;
    }
    if (!expected.matches(entry.info)) {
        entry.parent.failure = guardedResult(GuardedFileRemoval::Outcome::changed);
        entry.parent.fd = FileDescriptor();
    }
    return entry;
}

} // namespace

QString GuardedFileRemoval::pathOf(int fd)
{
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

// Reads the link without going through QString, so names that do not decode cleanly keep their
// exact bytes. readlink neither terminates nor reports a cut-off, so a target that fills the whole
// buffer may be incomplete and gives an empty array.
QByteArray GuardedFileRemoval::nativePathOf(int fd)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return {};
    target.truncate(length);
    return target;
}

GuardedFileRemoval::Parent GuardedFileRemoval::openParent(const QByteArray& rootPath, const QByteArray& path,
                                                          const ScannedFileIdentity* expectedRoot)
{
    Parent parent;
    const QByteArray root = cleanNativePath(rootPath);
    const QByteArray target = cleanNativePath(path);
    // Root "/" already ends in a slash; adding another would give "//", which no cleaned path
    // starts with.
    const QByteArray prefix = root == "/" ? root : root + '/';
    // Component-wise: "/a/bc/d" is not inside "/a/b".
    if (!rootPath.startsWith('/') || !path.startsWith('/') || !target.startsWith(prefix)
        || target.size() <= prefix.size()) {
        parent.failure = guardedResult(Outcome::refusedByGuard);
        return parent;
    }
    // With root "/a" and path "/a/b/c.txt" the parts are "b" and "c.txt": the first is opened as a
    // folder, the last becomes the name.
    const QList<QByteArray> parts = target.mid(prefix.size()).split('/');
    // A prefix match alone would let "/a/../b" pass as inside "/a", and openat would then climb
    // out of the root.
    for (const QByteArray& part : parts)
        if (part == "..") {
            parent.failure = guardedResult(Outcome::refusedByGuard);
            return parent;
        }

    // The root may be reached through the user's own links, as the scan reached it; it must be
    // the very folder the scan listed, what it resolves to is checked against the guard below,
    // and every folder under it must be real.
    FileDescriptor current(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.isOpen()) {
        parent.failure = folderOpenFailure(errno);
        return parent;
    }
    // fstat looks at the folder already opened, the one the walk starts from, so the path cannot
    // lead elsewhere between the check and its use.
    if (expectedRoot) {
        struct stat rootInfo {};
        if (::fstat(current.get(), &rootInfo) != 0) {
            parent.failure = guardedResult(Outcome::failed, errno);
            return parent;
        }
        if (!expectedRoot->matches(rootInfo)) {
            parent.failure = guardedResult(Outcome::changed);
            return parent;
        }
    }
    // O_NOFOLLOW covers only the last component of a path, hence one openat per folder. The last
    // part is left out; with a single part the loop does not run and the root itself is the
    // parent.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        FileDescriptor next(
            ::openat(current.get(), parts.at(i).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.isOpen()) {
            parent.failure = folderOpenFailure(errno);
            return parent;
        }
        current = std::move(next);
    }
    // Checked on the opened folder, so a folder swapped for a link after the scan is caught.
    const QString realPath = pathOf(current.get());
    if (!RemovalGuard::allowsInside(realPath)) {
        parent.failure = guardedResult(Outcome::refusedByGuard);
        return parent;
    }
    parent.fd = std::move(current);
    parent.name = parts.last();
    parent.realPath = realPath;
    // Read through parent.fd, since current has handed its descriptor over. When this comes back
    // empty, moveToTrash uses realPath instead.
    parent.nativeRealPath = nativePathOf(parent.fd.get());
    parent.failure = {};
    return parent;
}

GuardedFileRemoval::Result GuardedFileRemoval::moveToTrash(const QByteArray& root, const ScannedFileIdentity& expected,
                                                           const TrashMover& trash,
                                                           const ScannedFileIdentity* expectedRoot)
{
    GuardedEntry entry = checkedEntry(root, expected, expectedRoot);
    if (!entry.parent.fd.isOpen())
        return entry.parent.failure;
    const TrashMover::Outcome moved =
        entry.parent.nativeRealPath.isEmpty()
            ? trash.moveIntoTrash(entry.parent.fd.get(), entry.parent.realPath, entry.parent.name)
            : trash.moveIntoTrash(entry.parent.fd.get(), entry.parent.nativeRealPath, entry.parent.name);
    if (moved.error)
        return {Outcome::trashRefused, moved.error, moved.reason, 0};
    Result result = guardedResult(Outcome::moved);
    // The size and link count date from the check before the move: a 5000-byte file counts 5000
    // with one link and 0 with two.
    result.freedBytes = entry.info.st_nlink <= 1 ? qint64(entry.info.st_size) : 0;
    return result;
}

GuardedFileRemoval::Result GuardedFileRemoval::removePermanently(const QByteArray& root,
                                                                 const ScannedFileIdentity& expected,
                                                                 const ScannedFileIdentity* expectedRoot)
{
    GuardedEntry entry = checkedEntry(root, expected, expectedRoot);
    if (!entry.parent.fd.isOpen())
        return entry.parent.failure;
    // A file only (no AT_REMOVEDIR): a folder put in its place cannot be emptied from here.
    if (::unlinkat(entry.parent.fd.get(), entry.parent.name.constData(), 0) != 0) {
        // ENOENT here means that the file vanished between the check and the unlink.
        const int error = errno;
        return guardedResult(error == ENOENT ? Outcome::missing : Outcome::failed, error);
    }
    Result result = guardedResult(Outcome::removed);
    result.freedBytes = entry.info.st_nlink <= 1 ? qint64(entry.info.st_size) : 0;
    return result;
}

// Looks the path up directly, without openParent or the guard, so links in the folders above are
// followed. The answer holds only for that moment; the removals make their own check.
bool GuardedFileRemoval::stillMatches(const ScannedFileIdentity& expected)
{
    struct stat info {};
    return ::lstat(expected.nativePath.constData(), &info) == 0 && expected.matches(info);
}
