#pragma once

#include <QByteArray>

#include <sys/stat.h>

#include <functional>

// Walks a folder tree for the disk tools: entries are looked at with lstat (a link is never
// followed nor reported), names beginning with "." are passed over with everything inside
// them, and the walk stays on the file system of the root unless told to cross mounts.
// Folders that cannot be read are passed over and reported, and the walk goes on. Entries of
// one folder come in byte order of their names. Runs on the caller's thread.
class DiskFolderWalk {
public:
    struct Options {
        bool crossMounts = false;
        // The device a folder counts as being on; tests stand a folder in for another mount.
        std::function<quint64(const QByteArray& folderPath, quint64 device)> deviceOf;
    };
    // Called for each regular file with its full path, its name and what lstat gave.
    using Visit = std::function<void(const QByteArray& path, const QByteArray& name, const struct stat& info)>;
    // Called for each folder below the root that could not be opened or listed, with why.
    using Unreadable = std::function<void(const QByteArray& path, int error)>;

    // Returns 0, or the errno value when the root cannot be opened as a real folder (a link
    // there gives ELOOP: callers resolve a picked root first). `cancelled` is asked before each
    // entry; once it says yes the walk ends.
    static int walk(const QByteArray& root, const Options& options, const std::function<bool()>& cancelled,
                    const Visit& visit, const Unreadable& unreadable = {});
};
