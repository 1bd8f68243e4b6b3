#pragma once

#include <QFile>
#include <QString>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>

// How many descriptors this process holds open on files at or below `folder`, from the listing
// of /proc/self/fd (the listing's own descriptor left out).
inline int openFilesBelow(const QString& folder)
{
    const QByteArray prefix = QFile::encodeName(folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder);
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    const int own = ::dirfd(dir);
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (entry->d_name[0] == '.' || !end || *end != '\0' || fd == own)
            continue;
        char target[4096];
        const ssize_t length = ::readlinkat(own, entry->d_name, target, sizeof target - 1);
        if (length <= 0)
            continue;
        const QByteArray path(target, length);
        if (path == prefix || path.startsWith(prefix + '/'))
            ++count;
    }
    ::closedir(dir);
    return count;
}
