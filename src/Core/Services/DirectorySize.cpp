/*
 * Walks a folder tree with a stack of paths instead of recursion, adding up file sizes and noting
 * the newest modification time. Each round takes one folder off the stack, adds its files to the
 * result and pushes its subfolders. Folders and entries that cannot be read are passed over, so
 * the result covers what could be reached.
 */
#include "Core/Services/DirectorySize.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {
qint64 statMSecs(const struct stat& info)
{
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}
} // namespace

qint64 DirectorySize::calculateDirectorySize(const QString& path)
{
    return measure(path).bytes;
}

DirectorySize::Measurement DirectorySize::measure(const QString& path, const std::function<bool()>& isCanceled,
                                                  Sizing sizing)
{
    Measurement result;
    const QByteArray rootPath = QFile::encodeName(path);
    struct stat rootInfo {};
    // lstat does not follow a link, so a link as the root gives the zero result, with `completed`
    // still true.
    if (rootPath.isEmpty() || ::lstat(rootPath.constData(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode))
        return result;

    bool sawFile = false;
    // Folders still to visit are kept as paths, not open descriptors, so a wide tree
    // cannot run out of descriptors.
    std::vector<QByteArray> pending{rootPath};
    while (!pending.empty()) {
        // Asked once before each folder, so a large folder is read to its end before a cancel
        // takes effect.
        if (isCanceled && isCanceled()) {
            result.completed = false;
            break;
        }
        const QByteArray folder = std::move(pending.back());
        pending.pop_back();
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            continue;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            const bool hidden = name[0] == '.';
            if (hidden && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            // Hidden folders are not entered; hidden files count only for the modification
            // time (an editor's swap file marks the folder as in use).
            if (hidden && entry->d_type == DT_DIR)
                continue;
            struct stat info {};
            if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(info.st_mode)) {
                // Some file systems leave d_type unknown, which lets hidden folders get past the
                // earlier test; they are stopped here.
                if (!hidden && info.st_dev == rootInfo.st_dev)
                    pending.push_back(folder + '/' + name);
                continue;
            }
            sawFile = true;
            result.newestModificationMSecs = std::max(result.newestModificationMSecs, statMSecs(info));
            // A sparse file 1048576 bytes long with 8 blocks adds 4096 when allocated and 1048576
            // when logical.
            if (!hidden)
                result.bytes += sizing == Sizing::logical ? qint64(info.st_size) : qint64(info.st_blocks) * 512;
        }
        ::closedir(dir);
    }
    // Links and other non-folders count as files here, so this applies to a tree where only
    // folders were met.
    if (!sawFile)
        result.newestModificationMSecs = statMSecs(rootInfo);
    return result;
}
