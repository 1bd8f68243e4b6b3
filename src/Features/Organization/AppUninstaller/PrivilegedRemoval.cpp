#include "Features/Organization/AppUninstaller/PrivilegedRemoval.h"

#include "Core/Services/RemovalGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

QStringList PrivilegedRemoval::systemRoots()
{
    return {QStringLiteral("/opt"), QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/local/share/applications")};
}

bool PrivilegedRemoval::isCandidate(const QString& path, const QStringList& roots)
{
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return false;
    const QString parent = QFileInfo(path).path();
    const QString name = QFileInfo(path).fileName();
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
    if (RemovalGuard::isSameOrInside(path, QStringLiteral("/home"))
        || RemovalGuard::isSameOrInside(path, QStringLiteral("/root")))
        return QStringLiteral("inside a home folder");
    struct stat info {};
    struct stat parent {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("a link");
    if (::lstat(QFile::encodeName(QFileInfo(path).path()).constData(), &parent) != 0 || S_ISLNK(parent.st_mode)
        || !S_ISDIR(parent.st_mode))
        return QStringLiteral("its folder is not a real folder");
    if (info.st_dev != parent.st_dev)
        return QStringLiteral("a mount point");
    if (isPackageFile && isPackageFile(path))
        return QStringLiteral("a file of an installed package");
    return std::nullopt;
}

QString PrivilegedRemoval::helperPath(const QString& programFolder)
{
    const QString beside = QDir::cleanPath(programFolder + QStringLiteral("/tolvane-remove-helper"));
    if (QFileInfo(beside).isFile())
        return beside;
    return QDir::cleanPath(programFolder + QStringLiteral("/../libexec/tolvane/tolvane-remove-helper"));
}

QString PrivilegedRemoval::helperPath()
{
    return helperPath(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString());
}

QStringList PrivilegedRemoval::pkexecArguments(const QString& helper, const QStringList& paths)
{
    return QStringList{helper, QStringLiteral("--")} + paths;
}

CommandRunner::Result PrivilegedRemoval::run(const CommandRunner& runner, const QString& helper,
                                             const QStringList& paths)
{
    // The password prompt waits for the user: give it time.
    return runner.run(QStringLiteral("pkexec"), pkexecArguments(helper, paths), 10 * 60 * 1000);
}
