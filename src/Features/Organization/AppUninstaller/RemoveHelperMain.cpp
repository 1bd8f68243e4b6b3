// Runs with administrator rights (through pkexec) and removes applications that lie directly
// inside a system folder. It trusts nothing it is given: every path is checked again here,
// and anything in a home folder, a link, a mount point or a package's file is refused, and so
// is an entry that is no longer the one the scan saw (its identity comes before its path).

#include "Core/Services/FileDescriptor.h"
#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileSystemError.h"
#include "Features/Organization/AppUninstaller/PrivilegedRemoval.h"
#include "Platform/Desktop/PackageOwnership.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
// The homes of every account: none of them is ever touched, whoever asked.
QStringList helperHomes()
{
    QStringList homes;
    ::setpwent();
    while (const passwd* account = ::getpwent())
        if (account->pw_dir && account->pw_dir[0] == '/' && std::strcmp(account->pw_dir, "/") != 0)
            homes.append(QDir::cleanPath(QFile::decodeName(account->pw_dir)));
    ::endpwent();
    return homes;
}

// One line per path: removals on standard output, refusals and failures with the reason on
// standard error.
void helperReport(const char* outcome, const QString& path, const QString& reason = {})
{
    std::fprintf(reason.isEmpty() ? stdout : stderr, "%s\t%s%s%s\n", outcome, QFile::encodeName(path).constData(),
                 reason.isEmpty() ? "" : "\t", reason.toUtf8().constData());
}
} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    bool afterSeparator = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QFile::decodeName(argv[i]);
        if (!afterSeparator && argument == QLatin1String("--")) {
            afterSeparator = true;
            continue;
        }
        arguments.append(argument);
    }
    if (!afterSeparator || arguments.isEmpty() || arguments.size() % 2 != 0) {
        std::fprintf(stderr, "usage: tolvane-remove-helper -- IDENTITY PATH [IDENTITY PATH]...\n");
        return 2;
    }
    const QStringList homes = helperHomes();
    const DpkgPackageOwnership packages;
    const auto isPackageFile = [&packages](const QString& path) { return !packages.ownerOfFile(path).isEmpty(); };
    int failures = 0;
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        const QString& path = arguments.at(i + 1);
        const ScannedFileIdentity expected =
            PrivilegedRemoval::identityFromArgument(arguments.at(i), QFile::encodeName(path));
        if (!expected.isRecorded()) {
            helperReport("refused", path, QStringLiteral("what the scan saw was not given"));
            ++failures;
            continue;
        }
        if (const auto reason = PrivilegedRemoval::refusal(path, homes, isPackageFile)) {
            helperReport("refused", path, *reason);
            ++failures;
            continue;
        }
        // Through the parent's descriptor, so a path swapped after the check is not followed.
        const QByteArray parent = QFile::encodeName(QFileInfo(path).path());
        FileDescriptor parentFd(::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!parentFd.isOpen()) {
            helperReport("failed", path, FileSystemError::describe(errno));
            ++failures;
            continue;
        }
        struct stat parentInfo {};
        struct stat info {};
        const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
        if (::fstat(parentFd.get(), &parentInfo) != 0
            || ::fstatat(parentFd.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(info.st_mode)
            || info.st_dev != parentInfo.st_dev || !expected.isSameEntry(info)) {
            helperReport("refused", path, QStringLiteral("changed since the scan"));
            ++failures;
            continue;
        }
        const int error = DirectoryHandle::removeAllAt(parentFd.get(), name.constData());
        if (error != 0) {
            helperReport("failed", path, FileSystemError::describe(error));
            ++failures;
            continue;
        }
        helperReport("removed", path);
    }
    return failures == 0 ? 0 : 1;
}
