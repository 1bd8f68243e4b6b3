#pragma once

#include <QString>

// File moves that never replace what is already there.
namespace FileOperations {
// Renames `from` to `to` unless something exists at `to`. Returns 0, or the errno of the
// failure (EEXIST when the name is taken). Links are moved as links.
int renameNoReplace(const QString& from, const QString& to);
// "name.ext" for the first attempt, then "name 2.ext", "name 3.ext"…
QString numberedName(const QString& fileName, int attempt);
} // namespace FileOperations
