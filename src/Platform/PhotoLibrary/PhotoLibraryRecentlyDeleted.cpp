#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeleted.h"

#include "Core/Services/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPathKey = QStringLiteral("path");
const QString kDeletedAtKey = QStringLiteral("deletedAt");

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isDirectoryEntry(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isMovieOrSidecarSuffix(const QString& suffix)
{
    static const QSet<QString> suffixes = { QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"),
        QStringLiteral("xmp"), QStringLiteral("aae"), QStringLiteral("json") };
    return suffixes.contains(suffix.toLower());
}

bool isSidecarSuffix(const QString& suffix)
{
    const QString lower = suffix.toLower();
    return lower == u"xmp" || lower == u"aae" || lower == u"json";
}

struct Move {
    QString from;
    QString to;
};

// Puts moved files back, newest first. Returns the failures, if any.
QStringList moveBack(const QList<Move>& moves)
{
    QStringList failures;
    for (auto it = moves.crbegin(); it != moves.crend(); ++it) {
        if (const int error = FileOperations::renameNoReplace(it->to, it->from))
            failures.append(QStringLiteral("%1 (%2)").arg(it->from, errnoText(error)));
    }
    return failures;
}

QString withMoveBackFailures(QString error, const QStringList& failures)
{
    if (!failures.isEmpty())
        error += QStringLiteral("; could not move back: ") + failures.join(QStringLiteral(", "));
    return error;
}

} // namespace

PhotoLibraryRecentlyDeleted::PhotoLibraryRecentlyDeleted(const QString& libraryPath)
{
    const QString canonical = QFileInfo(libraryPath).canonicalFilePath();
    m_libraryPath = canonical.isEmpty() ? QDir::cleanPath(QDir(libraryPath).absolutePath()) : canonical;
}

QString PhotoLibraryRecentlyDeleted::folderName()
{
    return QStringLiteral("Recently Deleted");
}

QString PhotoLibraryRecentlyDeleted::manifestName()
{
    return QStringLiteral(".tolvane-deleted.json");
}

QString PhotoLibraryRecentlyDeleted::libraryPath() const
{
    return m_libraryPath;
}

QString PhotoLibraryRecentlyDeleted::folderPath() const
{
    return m_libraryPath + u'/' + folderName();
}

QString PhotoLibraryRecentlyDeleted::manifestPath() const
{
    return folderPath() + u'/' + manifestName();
}

QUrl PhotoLibraryRecentlyDeleted::photosRedirectTarget() const
{
    return QUrl::fromLocalFile(folderPath());
}

QStringList PhotoLibraryRecentlyDeleted::filesWithSidecars(const QString& filePath)
{
    const QFileInfo file(filePath);
    QStringList files { filePath };
    const QString base = file.completeBaseName();
    const QString fileName = file.fileName();
    const QStringList names = file.dir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (name == fileName)
            continue;
        const QFileInfo other(name);
        const bool sameBase = other.completeBaseName().compare(base, Qt::CaseInsensitive) == 0
            && isMovieOrSidecarSuffix(other.suffix());
        // "IMG_1.HEIC.xmp": sidecars that keep the whole file name.
        const bool wholeName = other.completeBaseName().compare(fileName, Qt::CaseInsensitive) == 0
            && isSidecarSuffix(other.suffix());
        if (sameBase || wholeName)
            files.append(file.dir().filePath(name));
    }
    return files;
}

QString PhotoLibraryRecentlyDeleted::resolvedPath(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty() || name == u"." || name == u"..")
        return {};
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return {};
    return parent == u"/" ? parent + name : parent + u'/' + name;
}

std::optional<QString> PhotoLibraryRecentlyDeleted::relativeToLibrary(const QString& path) const
{
    const QString resolved = resolvedPath(path);
    if (resolved.isEmpty())
        return std::nullopt;
    // QDir compares whole path components, so "/photos2" is not inside "/photos".
    const QString relative = QDir(m_libraryPath).relativeFilePath(resolved);
    if (relative.isEmpty() || relative == u"." || relative == u".." || relative.startsWith(QStringLiteral("../"))
        || QDir::isAbsolutePath(relative))
        return std::nullopt;
    return relative;
}

bool PhotoLibraryRecentlyDeleted::isInsideRecentlyDeleted(const QString& path) const
{
    std::optional<QString> relative = relativeToLibrary(path);
    if (!relative) {
        // A path whose folders no longer exist is judged by its components alone.
        const QString relativeText = QDir(m_libraryPath).relativeFilePath(QDir::cleanPath(QDir(path).absolutePath()));
        if (relativeText.startsWith(QStringLiteral("../")) || QDir::isAbsolutePath(relativeText))
            return false;
        relative = relativeText;
    }
    return relative->section(u'/', 0, 0) == folderName();
}

std::optional<QList<PhotoLibraryRecentlyDeleted::Entry>> PhotoLibraryRecentlyDeleted::entries() const
{
    QFile file(manifestPath());
    if (!file.exists())
        return QList<Entry> {};
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QList<Entry> result;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonObject item = it.value().toObject();
        const QString path = item.value(kPathKey).toString();
        if (path.isEmpty())
            return std::nullopt;
        result.append({ it.key(), path, QDateTime::fromString(item.value(kDeletedAtKey).toString(), Qt::ISODate) });
    }
    return result;
}

namespace {

bool writeManifest(const QString& path, const QList<PhotoLibraryRecentlyDeleted::Entry>& entries)
{
    QJsonObject object;
    for (const PhotoLibraryRecentlyDeleted::Entry& entry : entries) {
        object.insert(entry.name,
            QJsonObject { { kPathKey, entry.originalPath },
                { kDeletedAtKey, entry.deletedAt.toUTC().toString(Qt::ISODate) } });
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson());
    return file.commit();
}

} // namespace

PhotoLibraryRecentlyDeleted::Result PhotoLibraryRecentlyDeleted::moveToRecentlyDeleted(const QList<QStringList>& groups)
{
    Result result;
    struct Source {
        QString path;
        QString relative;
    };
    QList<Source> sources;
    QSet<QString> seen;
    for (const QStringList& group : groups) {
        for (const QString& path : group) {
            const std::optional<QString> relative = relativeToLibrary(path);
            if (!relative) {
                result.error = QStringLiteral("Not inside the photo library: %1").arg(path);
                return result;
            }
            if (relative->section(u'/', 0, 0) == folderName()) {
                result.error = QStringLiteral("Already in Recently Deleted: %1").arg(path);
                return result;
            }
            const QString absolute = m_libraryPath + u'/' + *relative;
            if (isDirectoryEntry(absolute)) {
                result.error = QStringLiteral("Not a file: %1").arg(path);
                return result;
            }
            // The same sidecar may come with two assets; it moves once.
            if (seen.contains(absolute))
                continue;
            seen.insert(absolute);
            sources.append({ absolute, *relative });
        }
    }
    if (sources.isEmpty()) {
        result.ok = true;
        return result;
    }

    const QFileInfo folder(folderPath());
    if (folder.isSymLink() || (folder.exists() && !folder.isDir()) || !QDir().mkpath(folderPath())) {
        result.error = QStringLiteral("Cannot use the folder %1").arg(folderPath());
        return result;
    }
    // An unreadable manifest would lose the way back for earlier deletions: stop before moving.
    std::optional<QList<Entry>> manifest = entries();
    if (!manifest) {
        result.error = QStringLiteral("Cannot read %1").arg(manifestPath());
        return result;
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Move> moves;
    for (const Source& source : sources) {
        const QString fileName = QFileInfo(source.path).fileName();
        int error = EEXIST;
        QString target;
        for (int attempt = 1; error == EEXIST; ++attempt) {
            const QString name = FileOperations::numberedName(fileName, attempt);
            if (name.startsWith(manifestName()))
                continue;
            target = folderPath() + u'/' + name;
            error = FileOperations::renameNoReplace(source.path, target);
        }
        if (error != 0) {
            result.error = withMoveBackFailures(
                QStringLiteral("Cannot move %1: %2").arg(source.path, errnoText(error)), moveBack(moves));
            result.names.clear();
            return result;
        }
        moves.append({ source.path, target });
        const QString name = QFileInfo(target).fileName();
        result.names.append(name);
        manifest->append({ name, source.relative, now });
    }

    if (!writeManifest(manifestPath(), *manifest)) {
        result.error = withMoveBackFailures(QStringLiteral("Cannot write %1").arg(manifestPath()), moveBack(moves));
        result.names.clear();
        return result;
    }
    result.ok = true;
    return result;
}

PhotoLibraryRecentlyDeleted::Result PhotoLibraryRecentlyDeleted::restore(const QString& name)
{
    Result result;
    std::optional<QList<Entry>> manifest = entries();
    if (!manifest) {
        result.error = QStringLiteral("Cannot read %1").arg(manifestPath());
        return result;
    }
    qsizetype index = -1;
    for (qsizetype i = 0; i < manifest->size(); ++i) {
        if (manifest->at(i).name == name && !name.contains(u'/'))
            index = i;
    }
    if (index < 0) {
        result.error = QStringLiteral("Not in Recently Deleted: %1").arg(name);
        return result;
    }
    const Entry entry = manifest->at(index);
    const QString cleanOriginal = QDir::cleanPath(entry.originalPath);
    if (QDir::isAbsolutePath(cleanOriginal) || cleanOriginal == u".." || cleanOriginal.startsWith(QStringLiteral("../"))) {
        result.error = QStringLiteral("Original place is not inside the photo library: %1").arg(entry.originalPath);
        return result;
    }
    const QString target = m_libraryPath + u'/' + cleanOriginal;
    QDir().mkpath(QFileInfo(target).absolutePath());
    // The manifest is a plain file: make sure it cannot send a file out of the library.
    const std::optional<QString> relative = relativeToLibrary(target);
    if (!relative || relative->section(u'/', 0, 0) == folderName()) {
        result.error = QStringLiteral("Original place is not inside the photo library: %1").arg(entry.originalPath);
        return result;
    }
    const QString source = folderPath() + u'/' + name;
    const QString resolvedTarget = m_libraryPath + u'/' + *relative;
    if (const int error = FileOperations::renameNoReplace(source, resolvedTarget)) {
        result.error = error == EEXIST
            ? QStringLiteral("The original place is taken: %1").arg(entry.originalPath)
            : QStringLiteral("Cannot restore %1: %2").arg(name, errnoText(error));
        return result;
    }
    manifest->removeAt(index);
    if (!writeManifest(manifestPath(), *manifest)) {
        result.error = withMoveBackFailures(
            QStringLiteral("Cannot write %1").arg(manifestPath()), moveBack({ { source, resolvedTarget } }));
        return result;
    }
    result.ok = true;
    result.names.append(name);
    return result;
}
