#include "Core/Services/DirectorySize.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

qint64 DirectorySize::calculateDirectorySize(const QString& path)
{
    const QByteArray rootPath = QFile::encodeName(path);
    struct stat rootInfo {};
    if (rootPath.isEmpty() || ::lstat(rootPath.constData(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode))
        return 0;

    qint64 total = 0;
    // Folders still to visit are kept as paths, not open descriptors, so a wide tree
    // cannot run out of descriptors.
    std::vector<QByteArray> pending{rootPath};
    while (!pending.empty()) {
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
            if (entry->d_name[0] == '.')
                continue; // ".", ".." and hidden entries
            struct stat info {};
            if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(info.st_mode)) {
                if (info.st_dev == rootInfo.st_dev)
                    pending.push_back(folder + '/' + entry->d_name);
                continue;
            }
            total += qint64(info.st_blocks) * 512;
        }
        ::closedir(dir);
    }
    return total;
}
