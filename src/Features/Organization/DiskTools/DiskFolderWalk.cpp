/*
 * Walks a folder tree depth first and passes its regular files to a callback without following
 * symbolic links. walk() opens the root and starts a DiskWalkState that all levels of walkFolder()
 * share. Children are opened relative to their parent's descriptor. Cancelling sets a flag that
 * unwinds every level, and walk() still returns 0; an errno value comes back only when the root
 * cannot be opened or examined.
 */
#include "Features/Organization/DiskTools/DiskFolderWalk.h"

#include "Core/Services/FileDescriptor.h"

#include <QList>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <variant>

namespace {

// Deeper than any real tree; bounds the folders held open at once.
constexpr int kDiskWalkMaxDepth = 256;

// Holds references to walk()'s arguments, so it must not outlive that call.
struct DiskWalkState {
    const DiskFolderWalk::Options& options;
    const std::function<bool()>& cancelled;
    const DiskFolderWalk::Visit& visit;
    const DiskFolderWalk::Unreadable& unreadable;
    quint64 rootDevice = 0;
    QSet<QPair<quint64, quint64>> seenFolders;
    bool stopped = false;
};

quint64 deviceOfFolder(const DiskWalkState& state, const QByteArray& path, quint64 device)
{
    return state.options.deviceOf ? state.options.deviceOf(path, device) : device;
}

// The folder's names, or the errno value of a listing that failed.
std::variant<QList<QByteArray>, int> folderNames(int fd)
{
    QList<QByteArray> names;
    // fdopendir takes the descriptor over; the caller keeps its own.
    const int copy = ::dup(fd);
    if (copy < 0)
        return errno;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        // Saved before close(), which may overwrite errno.
        const int error = errno;
        ::close(copy);
        return error;
    }
    for (;;) {
        // readdir() returns null both at the end and on failure; clearing errno first tells them
        // apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            const int error = errno;
            if (error != 0) {
                ::closedir(dir);
                return error;
            }
            break;
        }
        // Hidden names, "." and ".." alike.
        if (entry->d_name[0] == '.')
            continue;
        names.append(QByteArray(entry->d_name));
    }
    ::closedir(dir);
    // Sorting makes the visiting order independent of the file system's.
    std::sort(names.begin(), names.end());
    return names;
}

void reportUnreadable(const DiskWalkState& state, const QByteArray& path, int error)
{
    if (state.unreadable)
        state.unreadable(path, error);
}

void walkFolder(DiskWalkState& state, int fd, const QByteArray& path, int depth)
{
    const auto listed = folderNames(fd);
    if (const int* error = std::get_if<int>(&listed)) {
        reportUnreadable(state, path, *error);
        return;
    }
    for (const QByteArray& name : std::get<QList<QByteArray>>(listed)) {
        if (state.stopped || (state.cancelled && state.cancelled())) {
            state.stopped = true;
            return;
        }
        struct stat info {};
        // An entry that cannot be examined, such as one deleted since the listing, is skipped
        // without a report.
        if (::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Avoids a double slash below the root: "/" and "etc" give "/etc".
        const QByteArray childPath = path == "/" ? path + name : path + '/' + name;
        if (S_ISREG(info.st_mode)) {
            state.visit(childPath, name, info);
        } else if (S_ISDIR(info.st_mode) && depth < kDiskWalkMaxDepth) {
            if (!state.options.crossMounts
                && deviceOfFolder(state, childPath, quint64(info.st_dev)) != state.rootDevice)
                continue;
            // A folder reached twice (a bind mount inside the tree) is walked once.
            if (state.seenFolders.contains({quint64(info.st_dev), quint64(info.st_ino)}))
                continue;
            // Recorded before descending, so a folder that turns up again inside itself is not
            // entered.
            state.seenFolders.insert({quint64(info.st_dev), quint64(info.st_ino)});
            FileDescriptor child(::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.isOpen())
                walkFolder(state, child.get(), childPath, depth + 1);
            else
                reportUnreadable(state, childPath, errno);
        }
    }
}

} // namespace

int DiskFolderWalk::walk(const QByteArray& rootPath, const Options& options, const std::function<bool()>& cancelled,
                         const Visit& visit, const Unreadable& unreadable)
{
    QByteArray root = rootPath;
    // A trailing slash would make open() resolve a symbolic link despite O_NOFOLLOW. "/data//"
    // becomes "/data", while "/" stays.
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    FileDescriptor fd(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Never returns 0 here, since that means success.
    if (!fd.isOpen())
        return errno ? errno : ENOENT;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return errno;
    DiskWalkState state{options, cancelled, visit, unreadable, 0, {}, false};
    // Uses the same lookup as for children, so the mount comparison is like with like.
    state.rootDevice = deviceOfFolder(state, root, quint64(info.st_dev));
    state.seenFolders.insert({quint64(info.st_dev), quint64(info.st_ino)});
    walkFolder(state, fd.get(), root, 0);
    return 0;
}
