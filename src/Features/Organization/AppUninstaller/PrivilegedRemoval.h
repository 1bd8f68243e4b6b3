#pragma once

#include "Core/Models/ScannedFileIdentity.h"
#include "Platform/Desktop/CommandRunner.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Removal with administrator rights of an application that lies outside the user's folders
// where the user may not change it (an AppImage in /opt). Only the fixed helper program runs
// privileged, through pkexec with an argument list; the helper checks every path again
// before it removes anything, and removes it only while it is still the entry the scan saw.
namespace PrivilegedRemoval {
// One entry to remove and what the scan saw there.
struct Target {
    QString path;
    ScannedFileIdentity identity;
};
// The identity as one argument ("file:DEVICE:INODE", "folder:DEVICE:INODE"…).
QString identityArgument(const ScannedFileIdentity& identity);
// The identity an argument names; unrecorded when it is not one.
ScannedFileIdentity identityFromArgument(const QString& argument, const QByteArray& nativePath);
// The folders whose direct entries the helper may remove.
QStringList systemRoots();
// Why `path` may not be removed with administrator rights (a short English reason the helper
// prints), or nothing when it may: an absolute, clean path directly inside one of `roots`,
// inside none of `homes`, not a link, not a mount point, not a file of an installed package.
std::optional<QString> refusal(const QString& path, const QStringList& homes,
                               const std::function<bool(const QString&)>& isPackageFile,
                               const QStringList& roots = systemRoots());
// Whether the path lies directly inside one of the system roots, so the helper could take it.
bool isCandidate(const QString& path, const QStringList& roots = systemRoots());
// The helper of the program in `programFolder`: beside it in a build folder, in
// ../libexec/tolvane/ when installed (the program's folder being <prefix>/bin).
QString helperPath(const QString& programFolder);
// The helper of this program.
QString helperPath();
// pkexec's arguments: the helper, then "--" and each target's identity and path, each one
// argument.
QStringList pkexecArguments(const QString& helper, const QList<Target>& targets);
// Runs the helper through pkexec (the system asks for an administrator's password).
CommandRunner::Result run(const CommandRunner& runner, const QString& helper, const QList<Target>& targets);
} // namespace PrivilegedRemoval
