#pragma once

#include <QString>

// The space a folder tree takes on disk: the allocated size of every entry that is not a
// folder, hidden entries left out. Links are not followed, other file systems mounted inside
// are not entered, and unreadable entries add nothing. 0 when the folder cannot be read.
// Any thread; reads only.
class DirectorySize {
public:
    static qint64 calculateDirectorySize(const QString& path);
};
