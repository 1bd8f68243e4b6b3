#pragma once

#include <QString>

#include <functional>

// The space a folder tree takes on disk: the allocated size of every entry that is not a
// folder, hidden entries left out. Links are not followed, other file systems mounted inside
// are not entered, and unreadable entries add nothing. 0 when the folder cannot be read.
// Any thread; reads only.
class DirectorySize {
public:
    struct Measurement {
        qint64 bytes = 0;
        // Newest modification time (ms since the epoch) of any file met, hidden files
        // included, or of the folder itself when it holds none; 0 when unreadable.
        qint64 newestModificationMSecs = 0;
        // False when the walk was cancelled before it ended (the figures are partial).
        bool completed = true;
    };

    // What a file adds: the blocks it takes on disk, or its length in bytes (what
    // `du --apparent-size` counts; a sparse file counts in full).
    enum class Sizing { allocated, logical };

    static qint64 calculateDirectorySize(const QString& path);
    // The same walk, also noting the newest modification; `isCanceled` is asked between
    // folders.
    static Measurement measure(const QString& path, const std::function<bool()>& isCanceled = {},
                               Sizing sizing = Sizing::allocated);
};
