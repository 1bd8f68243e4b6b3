/*
 * Chooses and creates the folders that output goes to and builds names inside them. The factories
 * differ in the path they choose; the constructor makes it absolute and creates it through
 * makeDirectory. Names that must not clash carry a new UUID, so the folder is not searched for
 * existing ones.
 */
#include "Core/Services/FileExportService.h"

#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// mkdir -p that reports the system's own error.
void makeDirectory(const QString& path)
{
    QFileInfo info(path);
    if (info.isDir())
        return;
    // isDir follows links, so a link to a folder was accepted above. exists() follows them too and
    // is false for a dangling link, hence the second test.
    if (info.exists() || info.isSymLink())
        throw FileSystemError::fromErrno(EEXIST, path);
    // With only /a present, /a/b/c makes /a/b first and then itself. The root is its own parent,
    // which ends the recursion.
    const QString parent = info.absolutePath();
    if (parent != path && !QFileInfo(parent).isDir())
        makeDirectory(parent);
    // EEXIST is let through because another program may have made the folder meanwhile; the check
    // below settles whether it is one.
    if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0 && errno != EEXIST)
        throw FileSystemError::fromErrno(errno, path);
    if (!QFileInfo(path).isDir())
        throw FileSystemError::fromErrno(ENOTDIR, path);
}
} // namespace

FileExportService::FileExportService(const QString& directoryPath)
    : m_directoryPath(QDir::cleanPath(QFileInfo(directoryPath).absoluteFilePath()))
{
    makeDirectory(m_directoryPath);
}

QString FileExportService::livePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        return {};
    return QDir(base).filePath(QStringLiteral("Processed Files"));
}

FileExportService FileExportService::live()
{
    const QString path = livePath();
    if (path.isEmpty())
        throw ProcessingError::unableToWrite();
    return FileExportService(path);
}

namespace {
const QString kIconPackagePrefix = QStringLiteral("AppIcons-");
} // namespace

QString FileExportService::newIconPackageName()
{
    return kIconPackagePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool FileExportService::isIconPackageName(const QString& name)
{
    if (!name.startsWith(kIconPackagePrefix))
        return false;
    const QString rest = name.mid(kIconPackagePrefix.size());
    // A UUID without braces has 32 digits and 4 hyphens, so the length refuses the braced form
    // that fromString would also read. Malformed text gives a null UUID. Lower-case digits are
    // accepted.
    return rest.size() == 36 && !QUuid::fromString(rest).isNull();
}

QString FileExportService::temporaryRoot()
{
    // A per-user folder only its owner can enter, never the shared /tmp.
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir(QDir::tempPath()).filePath(QStringLiteral("tolvane-") + QString::number(::getuid()));
    const QString root = QDir(base).filePath(QStringLiteral("tmp"));
    try {
        makeDirectory(root);
        ::chmod(QFile::encodeName(root).constData(), 0700);
    } catch (const FileSystemError&) {
    }
    return root;
}

FileExportService FileExportService::makeTemporary()
{
    const QString name = QStringLiteral("TolvaneTests-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return FileExportService(QDir(temporaryRoot()).filePath(name));
}

FileExportService FileExportService::temporary()
{
    try {
        return makeTemporary();
    } catch (const std::exception&) {
    }
    // From here on the folder is shared with other users of the same path, so it may already hold
    // files.
    try {
        return FileExportService(temporaryRoot());
    } catch (const std::exception&) {
        // Last resort: the system's temporary folder, which always exists.
        return FileExportService(QDir::tempPath());
    }
}

QString FileExportService::filePath(const QString& fileName) const
{
    // An absolute `fileName` comes back unchanged, without the folder in front.
    return QDir(m_directoryPath).filePath(fileName);
}

QString FileExportService::uniqueFilePath(const QString& baseWord, const QString& extension) const
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QString name = baseWord + u'-' + uuid;
    // The extension is given without its dot; an empty one leaves no dot at the end.
    if (!extension.isEmpty())
        name += u'.' + extension;
    return filePath(name);
}
