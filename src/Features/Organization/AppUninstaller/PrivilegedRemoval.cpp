/*
 * Decides which system entries may be removed with administrator rights and carries the request to
 * the helper. On the asking side, run turns each target into an identity string and a path and
 * starts the helper through pkexec. On the helper side, identityFromArgument reads that string
 * back and refusal checks the path before anything is removed. Both directions share one table of
 * kind words, so the two programs must be built from the same format. Nothing here deletes an
 * entry itself.
 */
#include "Features/Organization/AppUninstaller/PrivilegedRemoval.h"

#include "Core/Services/RemovalGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <utility>

QStringList PrivilegedRemoval::systemRoots()
{
    return {QStringLiteral("/opt"), QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/local/share/applications")};
}

bool PrivilegedRemoval::isCandidate(const QString& path, const QStringList& roots)
{
    // The path must already be in its cleaned form: "/opt/../etc/x" cleans to "/etc/x", differs
    // from the input and is rejected.
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return false;
    const QString parent = QFileInfo(path).path();
    const QString name = QFileInfo(path).fileName();
    // The parent has to equal a root exactly, so "/opt/App.AppImage" passes while "/opt/a/b",
    // whose parent is "/opt/a", does not.
    return roots.contains(parent) && !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

std::optional<QString> PrivilegedRemoval::refusal(const QString& path, const QStringList& homes,
                                                  const std::function<bool(const QString&)>& isPackageFile,
                                                  const QStringList& roots)
{
    if (!isCandidate(path, roots))
        return QStringLiteral("not directly inside an allowed system folder");
    for (const QString& home : homes)
        if (!home.isEmpty() && RemovalGuard::isSameOrInside(path, QDir::cleanPath(home)))
            return QStringLiteral("inside a home folder");
    // These two are refused even when the caller's list of homes is empty or lacks them.
    if (RemovalGuard::isSameOrInside(path, QStringLiteral("/home"))
        || RemovalGuard::isSameOrInside(path, QStringLiteral("/root")))
        return QStringLiteral("inside a home folder");
    struct stat info {};
    struct stat parent {};
    // lstat looks at the entry itself; stat would follow a link and the link test below could
    // never match.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("a link");
    // A root that is itself a link, such as a linked /opt, is refused too, since its entries
    // really live elsewhere.
    if (::lstat(QFile::encodeName(QFileInfo(path).path()).constData(), &parent) != 0 || S_ISLNK(parent.st_mode)
        || !S_ISDIR(parent.st_mode))
        return QStringLiteral("its folder is not a real folder");
    // An entry on another device than its parent folder has a file system mounted on it.
    if (info.st_dev != parent.st_dev)
        return QStringLiteral("a mount point");
    // An empty function skips the ownership question; otherwise it is asked last, once the path
    // has passed the other checks.
    if (isPackageFile && isPackageFile(path))
        return QStringLiteral("a file of an installed package");
    return std::nullopt;
}

QString PrivilegedRemoval::helperPath(const QString& programFolder)
{
    const QString beside = QDir::cleanPath(programFolder + QStringLiteral("/tolvane-remove-helper"));
    if (QFileInfo(beside).isFile())
        return beside;
    // For a program in /usr/bin this gives /usr/libexec/tolvane/tolvane-remove-helper, returned
    // without checking that it exists.
    return QDir::cleanPath(programFolder + QStringLiteral("/../libexec/tolvane/tolvane-remove-helper"));
}

QString PrivilegedRemoval::helperPath()
{
    return helperPath(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString());
}

namespace {
const std::pair<ScannedFileIdentity::Kind, QLatin1String> kKindWords[] = {
    {ScannedFileIdentity::Kind::file, QLatin1String("file")},
    {ScannedFileIdentity::Kind::folder, QLatin1String("folder")},
    {ScannedFileIdentity::Kind::link, QLatin1String("link")},
    {ScannedFileIdentity::Kind::other, QLatin1String("other")},
};
} // namespace

// A file on device 2049 with inode 131 becomes "file:2049:131". A kind missing from the table
// becomes "unrecorded", which has no colons, so the parser rejects it and the helper refuses the
// path.
QString PrivilegedRemoval::identityArgument(const ScannedFileIdentity& identity)
{
    for (const auto& [kind, word] : kKindWords)
        if (kind == identity.kind)
            return QStringLiteral("%1:%2:%3").arg(word).arg(identity.device).arg(identity.inode);
    return QStringLiteral("unrecorded");
}

ScannedFileIdentity PrivilegedRemoval::identityFromArgument(const QString& argument, const QByteArray& nativePath)
{
    const QStringList parts = argument.split(QLatin1Char(':'));
    ScannedFileIdentity identity;
    if (parts.size() != 3)
        return identity;
    bool deviceOk = false;
    bool inodeOk = false;
    const quint64 device = parts.at(1).toULongLong(&deviceOk);
    const quint64 inode = parts.at(2).toULongLong(&inodeOk);
    // Empty, negative or overflowing numbers fail the conversion, and the identity goes back
    // unrecorded.
    if (!deviceOk || !inodeOk || inode == 0)
        return identity;
    // An unknown word leaves the kind as it was constructed, and the check below then decides
    // whether the numbers are filled in.
    for (const auto& [kind, word] : kKindWords)
        if (parts.first() == word)
            identity.kind = kind;
    if (identity.isRecorded()) {
        identity.nativePath = nativePath;
        identity.device = device;
        identity.inode = inode;
    }
    return identity;
}

QStringList PrivilegedRemoval::pkexecArguments(const QString& helper, const QList<Target>& targets)
{
    // The helper demands the separator and reads what follows in pairs, identity first. Two
    // targets give six arguments, and a path with spaces needs no quoting because each one is a
    // separate string.
    QStringList arguments{helper, QStringLiteral("--")};
    for (const Target& target : targets)
        arguments << identityArgument(target.identity) << target.path;
    return arguments;
}

CommandRunner::Result PrivilegedRemoval::run(const CommandRunner& runner, const QString& helper,
                                             const QList<Target>& targets)
{
    // The password prompt waits for the user: give it time.
    return runner.run(QStringLiteral("pkexec"), pkexecArguments(helper, targets), 10 * 60 * 1000);
}
