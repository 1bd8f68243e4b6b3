#pragma once

#include <QString>

// File moves that never replace what is already there.
namespace FileOperations {
// Renames `from` to `to` unless something exists at `to`. Returns 0, or the errno of the
// failure (EEXIST when the name is taken). Links are moved as links.
int renameNoReplace(const QString& from, const QString& to);
// Copies the regular file `from` to the new file `to`: written under a hidden temporary name
// beside `to` and renamed into place only when complete, never replacing what is at `to`.
// `from` is opened without blocking and refused unless it is a regular file (a FIFO or a
// device is never waited on). Returns 0, or the errno of the failure (EEXIST when the name
// is taken, EINVAL for something that is no regular file); nothing is left behind then.
int copyNoReplace(const QString& from, const QString& to);
// "name.ext" for the first attempt, then "name 2.ext", "name 3.ext"…
QString numberedName(const QString& fileName, int attempt);
} // namespace FileOperations
