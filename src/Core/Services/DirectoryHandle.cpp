/*
 * Works on files through an open folder descriptor and single names, so the path to the folder is
 * resolved once, when it is opened. The opening calls end in openAt, which gives a handle holding
 * either a descriptor or the errno value that explains its absence. Later calls check the
 * descriptor and the name first and only then make a system call relative to that descriptor.
 * Removal of whole trees runs through removeAllAt into the recursive removeTree, while writing
 * fills a temporary file in the same folder and renames it.
 */
#include "Core/Services/DirectoryHandle.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// O_NOFOLLOW concerns only the last component of a path; links above it are still resolved.
// O_CLOEXEC keeps the descriptor out of programs started later.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

qint64 modificationMs(const struct stat& info)
{
    // The nanoseconds are cut, not rounded: 5 s and 1999999 ns give 5001.
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

DirectoryHandle::Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return DirectoryHandle::Kind::file;
    if (S_ISDIR(mode))
        return DirectoryHandle::Kind::folder;
    if (S_ISLNK(mode))
        return DirectoryHandle::Kind::link;
    return DirectoryHandle::Kind::other;
}

bool isDotOrDotDot(const char* name)
{
    // Each test guards the next, so a short name is not read past its terminator. "..." does not
    // match, because its third byte is not the terminator.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Empties and removes the folder `name` inside `parent`, depth-first, adding to `freed` what
// went. Links inside are unlinked, never followed; a folder on another file system is left
// alone (EXDEV).
int removeTree(int parent, const char* name, dev_t device, qint64& freed)
{
    // The folder is opened before anything in it is deleted. If the name was swapped for a link
    // after the caller's stat, this fails and nothing behind the link is touched.
    const int fd = ::openat(parent, name, kFolderFlags);
    if (fd < 0)
        return errno;
    struct stat info {};
    // Checked on the descriptor, so it concerns the very folder about to be emptied. `device`
    // stays that of the topmost folder throughout the recursion, which catches mount points at
    // every depth.
    if (::fstat(fd, &info) != 0 || info.st_dev != device) {
        ::close(fd);
        return EXDEV;
    }
    // Once this succeeds the stream owns fd, and closedir closes it. After a failure fd must still
    // be closed here, with errno saved first because close may change it.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    // Names first: removing while reading a folder may skip entries.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isDotOrDotDot(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    // A failure does not end the loop: the remaining children are still removed, and the first
    // error is the one reported.
    int firstError = 0;
    const int dirFd = ::dirfd(dir);
    for (const std::string& child : names) {
        struct stat childInfo {};
        if (::fstatat(dirFd, child.c_str(), &childInfo, AT_SYMLINK_NOFOLLOW) != 0) {
            // A child that vanished since the listing is already in the wanted state, so ENOENT
            // does not count as a failure.
            if (errno != ENOENT && !firstError)
                firstError = errno;
            continue;
        }
        int error = 0;
        if (S_ISDIR(childInfo.st_mode))
            error = removeTree(dirFd, child.c_str(), device, freed);
        else if (::unlinkat(dirFd, child.c_str(), 0) == 0)
            freed += DirectoryHandle::freedByUnlink(childInfo);
        else if (errno != ENOENT)
            error = errno;
        if (error && !firstError)
            firstError = error;
    }
    ::closedir(dir);
    // Something is still inside, so removing the folder would only fail with ENOTEMPTY and hide
    // the real cause.
    if (firstError)
        return firstError;
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0)
        return errno;
    freed += DirectoryHandle::freedByUnlink(info);
    return 0;
}

} // namespace

DirectoryHandle::~DirectoryHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source ends up like a default-constructed handle (-1, EBADF), so its destructor closes
// nothing.
DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(std::exchange(other.m_error, EBADF))
{
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_error = std::exchange(other.m_error, EBADF);
    }
    return *this;
}

bool DirectoryHandle::isPlainName(const QString& name)
{
    // A NUL would cut the name short once it is passed on as a C string, so "a", NUL, "b" would
    // act on "a".
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

// Creating and opening are separate steps. A name that already exists passes the first, and the
// open then settles whether it is a real folder. `created` becomes true only if mkdirat succeeded
// here, and stays true even when the open fails afterwards.
DirectoryHandle DirectoryHandle::openAt(int parent, const QByteArray& path, mode_t createMode, bool create,
                                        bool* created)
{
    if (created)
        *created = false;
    if (path.isEmpty())
        return {-1, EINVAL};
    if (create) {
        if (::mkdirat(parent, path.constData(), createMode) == 0) {
            if (created)
                *created = true;
        } else if (errno != EEXIST) {
            return {-1, errno};
        }
    }
    const int fd = ::openat(parent, path.constData(), kFolderFlags);
    if (fd >= 0)
        return {fd, 0};
    // Saved first, because fstatat may overwrite errno.
    int error = errno;
    // A link to a folder may be reported as "not a folder": say what it is.
    struct stat info {};
    if (error == ENOTDIR && ::fstatat(parent, path.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(info.st_mode))
        error = ELOOP;
    return {-1, error};
}

DirectoryHandle DirectoryHandle::open(const QString& path)
{
    return openAt(AT_FDCWD, QFile::encodeName(path), 0, false, nullptr);
}

DirectoryHandle DirectoryHandle::openOrCreate(const QString& path, mode_t mode)
{
    return openAt(AT_FDCWD, QFile::encodeName(path), mode, true, nullptr);
}

QString DirectoryHandle::path() const
{
    if (m_fd < 0)
        return {};
    // The kernel keeps this link current, so a folder renamed after it was opened is reported
    // under its present path.
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(m_fd)).symLinkTarget();
}

DirectoryHandle DirectoryHandle::reopen() const
{
    if (m_fd < 0)
        return {-1, EBADF};
    // Opening "." instead of duplicating the descriptor gives the new handle its own read position
    // and its own lock identity: while this handle holds lockExclusive, the new one has to wait
    // for it.
    return openAt(m_fd, QByteArrayLiteral("."), 0, false, nullptr);
}

DirectoryHandle DirectoryHandle::folder(const QString& name) const
{
    if (m_fd < 0)
        return {-1, EBADF};
    if (!isPlainName(name))
        return {-1, EINVAL};
    return openAt(m_fd, QFile::encodeName(name), 0, false, nullptr);
}

DirectoryHandle DirectoryHandle::folderOrCreate(const QString& name, mode_t mode, bool* created) const
{
    // Cleared here as well, since the early returns below never reach openAt.
    if (created)
        *created = false;
    if (m_fd < 0)
        return {-1, EBADF};
    if (!isPlainName(name))
        return {-1, EINVAL};
    return openAt(m_fd, QFile::encodeName(name), mode, true, created);
}

std::optional<DirectoryHandle::Entry> DirectoryHandle::entry(const QString& name) const
{
    struct stat info {};
    // The temporary made by encodeName lives until the whole condition is evaluated, so its
    // constData() stays valid during the call.
    if (m_fd < 0 || !isPlainName(name)
        || ::fstatat(m_fd, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    // For a link, the size is the length of its target text and the time is the link's own.
    return Entry{name, kindOf(info.st_mode), qint64(info.st_size), modificationMs(info)};
}

// An empty folder gives an empty list, not nullopt. The order is whatever readdir delivers;
// nothing is sorted.
std::optional<QList<DirectoryHandle::Entry>> DirectoryHandle::entries() const
{
    if (m_fd < 0)
        return std::nullopt;
    // The stream gets a descriptor of its own, read from the start.
    const int fd = ::openat(m_fd, ".", kFolderFlags);
    if (fd < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    QList<Entry> list;
    while (const dirent* item = ::readdir(dir)) {
        if (isDotOrDotDot(item->d_name))
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(dir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        list.append(
            {QFile::decodeName(item->d_name), kindOf(info.st_mode), qint64(info.st_size), modificationMs(info)});
    }
    ::closedir(dir);
    return list;
}

int DirectoryHandle::removeFile(const QString& name) const
{
    if (m_fd < 0)
        return EBADF;
    if (!isPlainName(name))
        return EINVAL;
    return ::unlinkat(m_fd, QFile::encodeName(name).constData(), 0) == 0 ? 0 : errno;
}

int DirectoryHandle::removeEmptyFolder(const QString& name) const
{
    if (m_fd < 0)
        return EBADF;
    if (!isPlainName(name))
        return EINVAL;
    // AT_REMOVEDIR makes this act like rmdir: a folder with contents is refused, and a file or
    // link gives ENOTDIR.
    return ::unlinkat(m_fd, QFile::encodeName(name).constData(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int DirectoryHandle::removeAll(const QString& name) const
{
    if (m_fd < 0)
        return EBADF;
    if (!isPlainName(name))
        return EINVAL;
    return removeAllAt(m_fd, QFile::encodeName(name).constData());
}

qint64 DirectoryHandle::freedByUnlink(const struct stat& info)
{
    // st_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks are
    // 4096 bytes. The count must be read before the unlink. If both names of a file go in one
    // walk, the first is seen with 2 links and adds 0, the second with 1 and adds everything.
    return info.st_nlink <= 1 ? qint64(info.st_blocks) * 512 : 0;
}

int DirectoryHandle::removeAllAt(int parent, const char* name, qint64* freedBytes)
{
    qint64 freed = 0;
    struct stat info {};
    int error = 0;
    // A missing name is reported as ENOENT here, unlike a child that disappears while removeTree
    // runs.
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = removeTree(parent, name, info.st_dev, freed);
    else if (::unlinkat(parent, name, 0) == 0)
        freed = DirectoryHandle::freedByUnlink(info);
    else
        error = errno;
    if (freedBytes)
        *freedBytes = freed;
    return error;
}

std::optional<QByteArray> DirectoryHandle::readFile(const QString& name, qint64 maxBytes, int* error) const
{
    const auto fail = [error](int value) {
        if (error)
            *error = value;
        return std::nullopt;
    };
    if (m_fd < 0)
        return fail(EBADF);
    if (!isPlainName(name))
        return fail(EINVAL);
    // Non-blocking, so a pipe put in a file's place cannot hold the reader.
    const int fd = ::openat(m_fd, QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(errno);
    struct stat info {};
    // A folder can be opened read-only too, so the type is tested on the descriptor, which is also
    // what the reads below use.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(EINVAL);
    }
    // Tested before the buffer is allocated, so `maxBytes` also bounds the memory used. A file of
    // exactly that size is accepted.
    if (info.st_size > maxBytes) {
        ::close(fd);
        return fail(EFBIG);
    }
    QByteArray data;
    data.resize(qsizetype(info.st_size));
    qsizetype done = 0;
    // A read may deliver less than asked, so it continues from `done`. Bytes appended after the
    // fstat are not picked up, as the buffer has the size seen then.
    while (done < data.size()) {
        const ssize_t got = ::read(fd, data.data() + done, size_t(data.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int readError = errno;
            ::close(fd);
            return fail(readError);
        }
        if (got == 0)
            break; // shrank meanwhile
        done += got;
    }
    ::close(fd);
    // If 100 bytes were expected and only 60 came, the 40 unfilled ones are dropped.
    data.truncate(done);
    if (error)
        *error = 0;
    return data;
}

int DirectoryHandle::writeFile(const QString& name, const QByteArray& data, mode_t mode) const
{
    if (m_fd < 0)
        return EBADF;
    if (!isPlainName(name))
        return EINVAL;
    const QByteArray target = QFile::encodeName(name);
    QByteArray temporary;
    int fd = -1;
    // O_EXCL fails on a taken name instead of opening it. Only that case draws another random
    // name, and after 16 attempts the result is EEXIST.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // The file lies in the same folder because a rename cannot cross file systems. The leading
        // dot makes it a hidden file.
        temporary = "." + target + "." + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        fd = ::openat(m_fd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    qsizetype done = 0;
    int error = 0;
    while (done < data.size()) {
        const ssize_t wrote = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0) {
            error = errno;
            break;
        }
        done += wrote;
    }
    // Flushed before the rename, so that after a crash the name does not stand for contents that
    // never reached the disk.
    if (!error && ::fsync(fd) != 0)
        error = errno;
    // Some file systems report a failed write only at close, so its result counts unless an
    // earlier error is already known.
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::renameat(m_fd, temporary.constData(), m_fd, target.constData()) != 0)
        error = errno;
    if (error)
        ::unlinkat(m_fd, temporary.constData(), 0);
    return error;
}

int DirectoryHandle::touch(const QString& name) const
{
    if (m_fd < 0)
        return EBADF;
    if (!isPlainName(name))
        return EINVAL;
    // The null pointer sets both access and modification time to now. A missing name gives ENOENT;
    // it is not created.
    return ::utimensat(m_fd, QFile::encodeName(name).constData(), nullptr, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int DirectoryHandle::moveNoReplace(const QString& name, const DirectoryHandle& target, const QString& targetName) const
{
    if (m_fd < 0 || target.m_fd < 0)
        return EBADF;
    if (!isPlainName(name) || !isPlainName(targetName))
        return EINVAL;
    const QByteArray from = QFile::encodeName(name);
    const QByteArray to = QFile::encodeName(targetName);
    // With this flag the kernel tests the target name and moves in one step, so no other program
    // can take the name in between.
    if (::renameat2(m_fd, from.constData(), target.m_fd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the flag: a hard link fails just the same on a taken name (flags 0
    // links a link itself, not its target).
    if (::linkat(m_fd, from.constData(), target.m_fd, to.constData(), 0) == 0) {
        // For a moment the file has both names. If the old one cannot be removed, the new one is
        // taken back, so a failure leaves the file where it was.
        if (::unlinkat(m_fd, from.constData(), 0) != 0) {
            const int error = errno;
            ::unlinkat(target.m_fd, to.constData(), 0);
            return error;
        }
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    struct stat info {};
    if (::fstatat(target.m_fd, to.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(m_fd, from.constData(), target.m_fd, to.constData()) == 0 ? 0 : errno;
}

int DirectoryHandle::lockExclusive() const
{
    if (m_fd < 0)
        return EBADF;
    // Waits without a time limit and resumes when a signal interrupts it. The lock is advisory: it
    // holds back only those who also ask for it, not ordinary reads and writes.
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}
