/*
 * Moves files of a photo library into one folder inside it, puts them back, and deletes them for
 * good, with a JSON manifest in that folder as the only record of where each file came from. Paths
 * are first checked as text, then walked again through open folder handles before a file is
 * renamed. The changing operations share one order: open both folders, lock, read the manifest,
 * act on the files, write the manifest last. Moving in and restoring undo their renames when a
 * step fails; deleting cannot, so it goes on past failures and reports them. The files of one
 * asset share a group id, and that id is the item id callers pass back.
 */
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeleted.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileOperations.h"
#include "Platform/PhotoLibrary/PhotoFileMetadata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace {

// These key names are the on-disk format: renaming one makes entries already written lose that
// field, and without a path or a deletion time an entry is skipped as malformed.
const QString kPathKey = QStringLiteral("path");
const QString kDeletedAtKey = QStringLiteral("deletedAt");
const QString kGroupKey = QStringLiteral("group");
const QString kAssetIdKey = QStringLiteral("assetId");
const QString kPrimaryKey = QStringLiteral("primary");
// The moved file's identity; numbers that may pass 2^53 are kept as decimal text.
const QString kKindKey = QStringLiteral("kind");
const QString kDeviceKey = QStringLiteral("device");
const QString kInodeKey = QStringLiteral("inode");
const QString kSizeKey = QStringLiteral("size");
const QString kModifiedNsKey = QStringLiteral("modifiedNs");
// Far more than any manifest of real deletions; a larger file is not one of ours.
constexpr qint64 kMaxManifestBytes = 64ll * 1024 * 1024;
// 64-bit, so that a product with a number of days is computed in 64 bits too.
constexpr qint64 kDaySeconds = 24 * 60 * 60;

// Uses lstat, so a link to a folder counts as a link and not as a folder. A path that cannot be
// examined also gives false, so false does not mean that a file is there.
bool isDirectoryEntry(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Suffixes that travel with a picture of the same base name. The comparison is made in lower case,
// so "MOV" and "mov" are alike.
bool isMovieOrSidecarSuffix(const QString& suffix)
{
    static const QSet<QString> suffixes = {QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"),
                                           QStringLiteral("xmp"), QStringLiteral("aae"), QStringLiteral("json")};
    return suffixes.contains(suffix.toLower());
}

// Narrower than the set above: no movies, because this one serves names that append a suffix to a
// whole file name, where "IMG_1.HEIC.mov" would be a movie of its own.
bool isSidecarSuffix(const QString& suffix)
{
    const QString lower = suffix.toLower();
    return lower == u"xmp" || lower == u"aae" || lower == u"json";
}

bool isMediaName(const QString& name)
{
    return PhotoFileMetadata::isImageFileName(name) || PhotoFileMetadata::isVideoFileName(name);
}

// A path below the library as the manifest may hold it: plain components only, so it can
// neither climb out nor lead back into the Recently Deleted folder.
std::optional<QStringList> plainComponents(const QString& relativePath)
{
    // Splitting yields at least one part even for empty text, so first() here and last() in the
    // callers have an element to return.
    const QStringList parts = relativePath.split(u'/');
    for (const QString& part : parts) {
        if (!DirectoryHandle::isPlainName(part))
            return std::nullopt;
    }
    // Only the first component is compared: a folder of the same name deeper in the library is an
    // ordinary folder.
    if (parts.first() == PhotoLibraryRecentlyDeleted::folderName())
        return std::nullopt;
    return parts;
}

// One table for both directions, so the text written for a kind is the text recognised when it is
// read back. The names are stored in manifests and must stay as they are.
const std::pair<ScannedFileIdentity::Kind, QString> kKindNames[] = {
    {ScannedFileIdentity::Kind::file, QStringLiteral("file")},
    {ScannedFileIdentity::Kind::folder, QStringLiteral("folder")},
    {ScannedFileIdentity::Kind::link, QStringLiteral("link")},
    {ScannedFileIdentity::Kind::other, QStringLiteral("other")},
};

// Stores everything readIdentity needs except the native path, which is rebuilt from the entry's
// own name.
void writeIdentity(QJsonObject& entry, const ScannedFileIdentity& identity)
{
    for (const auto& [kind, name] : kKindNames)
        if (kind == identity.kind)
            entry.insert(kKindKey, name);
    entry.insert(kDeviceKey, QString::number(identity.device));
    entry.insert(kInodeKey, QString::number(identity.inode));
    entry.insert(kSizeKey, QString::number(identity.size));
    entry.insert(kModifiedNsKey, QString::number(identity.modifiedNs));
}

// The identity an entry was moved in with; unrecorded when the entry holds none or a damaged one.
ScannedFileIdentity readIdentity(const QJsonObject& entry, const QString& name)
{
    // A missing key, or a value stored as a JSON number, becomes an empty string, which fails the
    // conversion. One failed number discards the whole identity, because a half-read one could not
    // be compared with a file.
    ScannedFileIdentity identity;
    bool ok[4] = {false, false, false, false};
    identity.device = entry.value(kDeviceKey).toString().toULongLong(&ok[0]);
    identity.inode = entry.value(kInodeKey).toString().toULongLong(&ok[1]);
    identity.size = entry.value(kSizeKey).toString().toLongLong(&ok[2]);
    identity.modifiedNs = entry.value(kModifiedNsKey).toString().toLongLong(&ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || identity.inode == 0)
        return {};
    // An unknown or absent kind name leaves the default kind in place and does not discard the
    // numbers.
    for (const auto& [kind, kindName] : kKindNames)
        if (kindName == entry.value(kKindKey).toString())
            identity.kind = kind;
    // The name inside the Recently Deleted folder, not the original one: that is where the file is
    // when the identity is compared again.
    identity.nativePath = QFile::encodeName(name);
    return identity;
}

// What the entry `name` in `folder` is now, without following a link.
std::optional<struct stat> entryStatus(const DirectoryHandle& folder, const QString& name)
{
    // Looks the name up relative to the open folder, so the answer concerns that very folder even
    // if its path has been renamed or replaced meanwhile.
    struct stat status {};
    if (::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return status;
}

// One manifest entry, or nothing when it is malformed.
std::optional<PhotoLibraryRecentlyDeleted::Entry> parseEntry(const QString& name, const QJsonValue& value)
{
    // The key is later used directly as a file name to move or delete. It must therefore be a
    // single component, and it must not be the manifest, or removing that entry would delete the
    // record of all the others.
    if (!DirectoryHandle::isPlainName(name) || name == PhotoLibraryRecentlyDeleted::manifestName() || !value.isObject())
        return std::nullopt;
    const QJsonObject item = value.toObject();
    PhotoLibraryRecentlyDeleted::Entry entry;
    entry.name = name;
    // An absent path reads as empty text and is judged by the same check as any other. Callers may
    // rely on plainComponents succeeding for an entry that was returned from here.
    entry.originalPath = item.value(kPathKey).toString();
    if (!plainComponents(entry.originalPath))
        return std::nullopt;
    entry.deletedAt = QDateTime::fromString(item.value(kDeletedAtKey).toString(), Qt::ISODate);
    if (!entry.deletedAt.isValid())
        return std::nullopt;
    entry.group = item.value(kGroupKey).toString();
    if (entry.group.isEmpty())
        entry.group = name; // written before entries had groups: each file on its own
    // The asset id, the primary mark and the identity are optional: without them the entry is
    // still listed and can still be restored.
    entry.assetId = item.value(kAssetIdKey).toString();
    entry.primary = item.value(kPrimaryKey).toBool();
    entry.identity = readIdentity(item, name);
    return entry;
}

// Malformed entries are left out of the list but stay in the manifest object. Callers edit that
// object and write it back, so an entry that cannot be understood survives the rewrite.
QList<PhotoLibraryRecentlyDeleted::Entry> parseEntries(const QJsonObject& manifest)
{
    QList<PhotoLibraryRecentlyDeleted::Entry> entries;
    for (auto it = manifest.begin(); it != manifest.end(); ++it) {
        if (std::optional<PhotoLibraryRecentlyDeleted::Entry> entry = parseEntry(it.key(), it.value()))
            entries.append(*entry);
    }
    return entries;
}

// Opens the folder `components` below `root`, one real folder at a time.
DirectoryHandle openBelow(const DirectoryHandle& root, const QStringList& components)
{
    // With no components this is a second handle on the root itself. On failure the closed handle
    // is returned, so the caller can take the reason from its error().
    DirectoryHandle current = root.reopen();
    for (const QString& part : components) {
        DirectoryHandle next = current.folder(part);
        if (!next.isOpen())
            return next;
        current = std::move(next);
    }
    return current;
}

} // namespace

PhotoLibraryRecentlyDeleted::PhotoLibraryRecentlyDeleted(const QString& libraryPath)
{
    // Links are resolved here because relativeToLibrary compares against resolved folders. If
    // "/pics" is a link to "/data/pics", a file resolves to "/data/pics/a.jpg" and would otherwise
    // seem to lie outside. The canonical path is empty when the folder does not exist; the cleaned
    // absolute path then stands in.
    const QString canonical = QFileInfo(libraryPath).canonicalFilePath();
    m_libraryPath = canonical.isEmpty() ? QDir::cleanPath(QDir(libraryPath).absolutePath()) : canonical;
}

QString PhotoLibraryRecentlyDeleted::manifestName()
{
    // The manifest lives among the deleted files, so code that takes names in that folder has to
    // keep clear of this one. A different name here would make existing manifests look absent,
    // which readManifest treats as nothing deleted.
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
    // Only builds the URL; the folder need not exist yet.
    return QUrl::fromLocalFile(folderPath());
}

QDateTime PhotoLibraryRecentlyDeleted::Item::expiresAt() const
{
    // The same sum decides in removeExpired what is deleted, so the two have to change together.
    return deletedAt.addSecs(kRetentionDays * kDaySeconds);
}

int PhotoLibraryRecentlyDeleted::Item::daysLeft(const QDateTime& now) const
{
    // A deletion time in the future, as after the clock was set back, counts as age zero and so
    // shows no more than the full period.
    const qint64 age = std::max<qint64>(0, deletedAt.secsTo(now));
    const qint64 left = qint64(kRetentionDays) * kDaySeconds - age;
    if (left <= 0)
        return 0;
    // Rounds up, so a day that has begun still counts: 1 second left gives (1 + 86399) / 86400 =
    // 1, 86400 seconds give 1, and 86401 give 2. Zero is returned from the moment removeExpired
    // would choose the item.
    return int((left + kDaySeconds - 1) / kDaySeconds);
}

// Finds companions by listing the file's own folder. For "IMG_1.HEIC" it adds "IMG_1.MOV" and
// "img_1.aae", which share the base name, and "IMG_1.HEIC.xmp", whose base name is the whole file
// name; "IMG_1.JPG" is a picture of its own and stays out. The given file comes first, which
// matters because moveToRecentlyDeleted marks the first file of a group as the primary one.
QStringList PhotoLibraryRecentlyDeleted::filesWithSidecars(const QString& filePath)
{
    const QFileInfo file(filePath);
    QStringList files{filePath};
    const QString base = file.completeBaseName();
    const QString fileName = file.fileName();
    const QStringList names = file.dir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        // A movie passed in would match its own base name and suffix and be listed twice.
        if (name == fileName)
            continue;
        // Made from the bare name only to split it; the base name and suffix are worked out
        // without reading the disk.
        const QFileInfo other(name);
        const bool sameBase =
            other.completeBaseName().compare(base, Qt::CaseInsensitive) == 0 && isMovieOrSidecarSuffix(other.suffix());
        // "IMG_1.HEIC.xmp": sidecars that keep the whole file name.
        const bool wholeName =
            other.completeBaseName().compare(fileName, Qt::CaseInsensitive) == 0 && isSidecarSuffix(other.suffix());
        if (sameBase || wholeName)
            files.append(file.dir().filePath(name));
    }
    return files;
}

// Resolves links in the folders but not in the last component, so a link inside the library is
// treated as the link and not as the file it points to. Empty when there is no usable name or the
// parent folder does not exist.
QString PhotoLibraryRecentlyDeleted::resolvedPath(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty() || name == u"." || name == u"..")
        return {};
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return {};
    // The root already ends in a slash; adding another would give "//name".
    return parent == u"/" ? parent + name : parent + u'/' + name;
}

// The path below the library, or nothing when it lies elsewhere. With the library at "/data/pics",
// "/data/pics/2024/a.jpg" gives "2024/a.jpg", while "/data/other/a.jpg" gives "../other/a.jpg" and
// is refused. The library folder itself gives "." and is refused too.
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
    // No result can mean either outside the library or a parent that no longer exists; the text
    // check below tells the two apart.
    std::optional<QString> relative = relativeToLibrary(path);
    if (!relative) {
        // A path whose folders no longer exist is judged by its components alone.
        const QString relativeText = QDir(m_libraryPath).relativeFilePath(QDir::cleanPath(QDir(path).absolutePath()));
        if (relativeText.startsWith(QStringLiteral("../")) || QDir::isAbsolutePath(relativeText))
            return false;
        relative = relativeText;
    }
    // True for the Recently Deleted folder itself as well as for what is below it.
    return relative->section(u'/', 0, 0) == folderName();
}

// On success both handles are open. On failure the error text is set, and the handles still tell
// why: an open library with ENOENT on the other handle means that nothing has been deleted yet,
// which callers treat separately.
bool PhotoLibraryRecentlyDeleted::openFolders(DirectoryHandle& library, DirectoryHandle& deleted, bool create,
                                              QString& error) const
{
    library = DirectoryHandle::open(m_libraryPath);
    if (!library.isOpen()) {
        error = AppLocalization::format(QStringLiteral("photo-library.error.open-library"),
                                        {m_libraryPath, FileSystemError::describe(library.error())});
        return false;
    }
    // Opened through the library handle and not by its full path, so both handles belong to the
    // same library.
    deleted = create ? library.folderOrCreate(folderName(), 0777) : library.folder(folderName());
    if (deleted.isOpen())
        return true;
    if (deleted.error() == ELOOP)
        error = AppLocalization::format(QStringLiteral("photo-library.error.folder-link"), {folderPath()});
    else if (deleted.error() == ENOTDIR)
        error = AppLocalization::format(QStringLiteral("photo-library.error.not-folder"), {folderPath()});
    else
        error = AppLocalization::format(QStringLiteral("photo-library.error.use-folder"),
                                        {folderPath(), FileSystemError::describe(deleted.error())});
    return false;
}

// A missing manifest is an empty object; any other failure is no value at all. Callers must keep
// the two apart: they write back what they got, so taking an unreadable manifest for an empty one
// would erase every earlier entry.
std::optional<QJsonObject> PhotoLibraryRecentlyDeleted::readManifest(const DirectoryHandle& deleted,
                                                                     QString& error) const
{
    int readError = 0;
    const std::optional<QByteArray> bytes = deleted.readFile(manifestName(), kMaxManifestBytes, &readError);
    if (!bytes) {
        if (readError == ENOENT)
            return QJsonObject{};
        error = readError == ELOOP
                    ? AppLocalization::format(QStringLiteral("photo-library.error.manifest-link"), {manifestPath()})
                    : AppLocalization::format(QStringLiteral("photo-library.error.read"),
                                              {manifestPath(), FileSystemError::describe(readError)});
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    // Valid JSON that is not an object, such as an array, is refused as well, since entries are
    // looked up by name.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        error = AppLocalization::format(QStringLiteral("photo-library.error.read"),
                                        {manifestPath(), parseError.errorString()});
        return std::nullopt;
    }
    return document.object();
}

// Replaces the whole manifest with the given object. Anything another process added after the
// object was read would be lost, so callers take the exclusive lock before they read.
bool PhotoLibraryRecentlyDeleted::writeManifest(const DirectoryHandle& deleted, const QJsonObject& manifest,
                                                QString& error) const
{
    // Written beside and renamed into place: a link in the manifest's place is replaced,
    // never written through.
    const int writeError = deleted.writeFile(manifestName(), QJsonDocument(manifest).toJson(), 0644);
    if (writeError)
        error = AppLocalization::format(QStringLiteral("photo-library.error.write"),
                                        {manifestPath(), FileSystemError::describe(writeError)});
    return writeError == 0;
}

// For callers that only look: it takes no lock and creates no folder. On success the handle is
// left open so the caller can examine the files, except when the folder does not exist; then the
// object is empty and there is nothing to examine.
std::optional<QJsonObject> PhotoLibraryRecentlyDeleted::manifestToRead(DirectoryHandle& deleted, QString* error) const
{
    QString problem;
    DirectoryHandle library;
    // The library must have opened for ENOENT to mean an empty result; a library that is not
    // reachable has to be reported as an error.
    if (!openFolders(library, deleted, false, problem)) {
        // No folder yet: nothing was deleted.
        if (deleted.error() == ENOENT && library.isOpen())
            return QJsonObject();
        if (error)
            *error = problem;
        return std::nullopt;
    }
    std::optional<QJsonObject> manifest = readManifest(deleted, problem);
    if (!manifest && error)
        *error = problem;
    return manifest;
}

// The records as the manifest holds them, without checking that the files are still there; items()
// makes that check.
std::optional<QList<PhotoLibraryRecentlyDeleted::Entry>> PhotoLibraryRecentlyDeleted::entries(QString* error) const
{
    DirectoryHandle deleted;
    const std::optional<QJsonObject> manifest = manifestToRead(deleted, error);
    if (!manifest)
        return std::nullopt;
    return parseEntries(*manifest);
}

std::optional<QList<PhotoLibraryRecentlyDeleted::Item>> PhotoLibraryRecentlyDeleted::items(QString* error) const
{
    DirectoryHandle deleted;
    const std::optional<QJsonObject> manifest = manifestToRead(deleted, error);
    if (!manifest)
        return std::nullopt;

    // The hash has no dependable order, so the order in which groups first appear is kept beside
    // it.
    QHash<QString, QList<Entry>> groups;
    QStringList order;
    for (const Entry& entry : parseEntries(*manifest)) {
        if (!groups.contains(entry.group))
            order.append(entry.group);
        groups[entry.group].append(entry);
    }
    QList<Item> items;
    for (const QString& group : std::as_const(order)) {
        QList<Entry> present;
        qint64 bytes = 0;
        for (const Entry& entry : groups.value(group)) {
            // A file removed by hand, or a folder put under its name, drops out of the item. A
            // group with nothing left is not listed at all, though its entries stay in the
            // manifest.
            const std::optional<DirectoryHandle::Entry> file = deleted.entry(entry.name);
            if (!file || file->kind == DirectoryHandle::Kind::folder)
                continue;
            present.append(entry);
            // Links are listed but add no bytes.
            if (file->kind == DirectoryHandle::Kind::file)
                bytes += file->size;
        }
        if (present.isEmpty())
            continue;
        // Its own file first: the one marked so, else a picture or movie, else by name.
        std::stable_sort(present.begin(), present.end(), [](const Entry& a, const Entry& b) {
            // Entries without a mark fall through to the later rules: "IMG_1.AAE" comes before
            // "IMG_1.JPG" by name, yet the picture goes first and gives the item its name and
            // original path.
            if (a.primary != b.primary)
                return a.primary;
            if (isMediaName(a.name) != isMediaName(b.name))
                return isMediaName(a.name);
            return a.name < b.name;
        });
        Item item;
        item.id = group;
        item.name = present.first().name;
        item.originalPath = present.first().originalPath;
        item.deletedAt = present.first().deletedAt;
        item.byteSize = bytes;
        // The names follow the sorted order. The asset id comes from the first present entry that
        // has one, so an item whose primary file is gone can still be recognised.
        for (const Entry& entry : std::as_const(present)) {
            item.names.append(entry.name);
            if (item.assetId.isEmpty())
                item.assetId = entry.assetId;
        }
        items.append(item);
    }
    // Latest deletion first. Times are stored in whole seconds, so ties are common; the stable
    // sort leaves those in the order collected above.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.deletedAt > b.deletedAt; });
    return items;
}

// Records a file as it is at this moment, for moveToRecentlyDeleted to compare with what it finds
// when it moves. The file itself is examined and not a link's target; if that fails, the identity
// stays unrecorded.
PhotoLibraryRecentlyDeleted::MovingFile PhotoLibraryRecentlyDeleted::asFoundNow(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0)
        return {path, {}};
    return {path, ScannedFileIdentity::fromStat(native, status)};
}

// Moves all the files or none. Every path is checked before the disk is touched, then each file is
// renamed under a free name, and the manifest is written once at the end. assetIds runs parallel
// to groups and may be shorter; expectedLibrary may be null, which skips that comparison.
PhotoLibraryRecentlyDeleted::Result
PhotoLibraryRecentlyDeleted::moveToRecentlyDeleted(const QList<QList<MovingFile>>& groups, const QStringList& assetIds,
                                                   const ScannedFileIdentity* expectedLibrary)
{
    Result result;
    struct Source {
        QStringList parent; // folders below the library
        QString name;
        QString relative;
        // Index into groups, and so into assetIds and groupIds as well.
        int group = 0;
        ScannedFileIdentity expected;
        QString given; // the path as the caller named it
    };
    QList<Source> sources;
    QSet<QString> seen;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        for (const MovingFile& file : groups[g]) {
            const QString& path = file.path;
            const std::optional<QString> relative = relativeToLibrary(path);
            if (!relative) {
                result.error = AppLocalization::format(QStringLiteral("photo-library.error.outside"), {path});
                return result;
            }
            // plainComponents would refuse this path too; checking here first lets the user read
            // that the file is already deleted and not that it is no file.
            if (relative->section(u'/', 0, 0) == folderName()) {
                result.error = AppLocalization::format(QStringLiteral("photo-library.error.already-deleted"), {path});
                return result;
            }
            const std::optional<QStringList> components = plainComponents(*relative);
            const QString absolute = m_libraryPath + u'/' + *relative;
            // Whole folders are refused, while links pass and are moved as links. A missing file
            // also gets past this point and is found just before its move.
            if (!components || isDirectoryEntry(absolute)) {
                result.error = AppLocalization::format(QStringLiteral("photo-library.error.not-file"), {path});
                return result;
            }
            // The same sidecar may come with two assets; it moves once.
            if (seen.contains(absolute))
                continue;
            // The first group that names a file keeps it.
            seen.insert(absolute);
            sources.append({components->mid(0, components->size() - 1), components->last(), *relative, int(g),
                            file.expected, path});
        }
    }
    // Nothing to move is a success, and it returns before a Recently Deleted folder is created.
    if (sources.isEmpty()) {
        result.ok = true;
        return result;
    }

    DirectoryHandle library;
    DirectoryHandle deleted;
    if (expectedLibrary) {
        // Checked before the Recently Deleted folder could be made in a folder that is not it.
        library = DirectoryHandle::open(m_libraryPath);
        struct stat status {};
        if (!library.isOpen() || ::fstat(library.descriptor(), &status) != 0 || !expectedLibrary->matches(status)) {
            result.error =
                AppLocalization::format(QStringLiteral("photo-library.error.library-changed"), {sources.first().given});
            return result;
        }
    }
    if (!openFolders(library, deleted, true, result.error))
        return result;
    // Locked before the manifest is read, because it is rewritten whole: two deletions working
    // from the same copy would each write back a manifest without the other's entries.
    deleted.lockExclusive();
    // An unreadable manifest would lose the way back for earlier deletions: stop before moving.
    std::optional<QJsonObject> manifest = readManifest(deleted, result.error);
    if (!manifest)
        return result;

    // What moveBack needs to reverse one rename: the folder and name the file had, and the name it
    // was given.
    struct Move {
        QStringList parent;
        QString name;
        QString target;
    };
    QList<Move> moves;
    // Puts moved files back, newest first; the failures are added to the error.
    const auto moveBack = [&] {
        QStringList failures;
        // Each parent folder is opened afresh, and the move refuses to replace, so a file that has
        // since taken the old place is kept and the failure is reported instead.
        for (auto it = moves.crbegin(); it != moves.crend(); ++it) {
            const DirectoryHandle parent = openBelow(library, it->parent);
            const int error = parent.isOpen() ? deleted.moveNoReplace(it->target, parent, it->name) : parent.error();
            if (error)
                failures.append(QStringLiteral("%1 (%2)").arg(it->name, FileSystemError::describe(error)));
        }
        if (!failures.isEmpty())
            result.error += QStringLiteral("; could not move back: ") + failures.join(QStringLiteral(", "));
        // Cleared so that a failed result offers no names or item ids to work with.
        result.names.clear();
        result.items.clear();
    };

    QStringList groupIds;
    for (qsizetype g = 0; g < groups.size(); ++g)
        groupIds.append(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // One time for the whole call, so the files of a group share their deletion time and expire
    // together.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    QSet<int> primaryDone;
    for (const Source& source : std::as_const(sources)) {
        const DirectoryHandle parent = openBelow(library, source.parent);
        // Only the file that was listed moves: a folder on the way swapped for a link, or
        // another file put under its name, stops the whole deletion.
        const std::optional<struct stat> status =
            parent.isOpen() ? entryStatus(parent, source.name) : std::optional<struct stat>();
        // Skipped when the parent folder did not open; its own error is then reported below.
        if (parent.isOpen() && (!status || !source.expected.matches(*status))) {
            const QString where = m_libraryPath + u'/' + source.relative;
            result.error = status ? AppLocalization::format(QStringLiteral("photo-library.error.changed"), {where})
                                  : AppLocalization::format(QStringLiteral("photo-library.error.gone"), {where});
            moveBack();
            return result;
        }
        // Starts as EEXIST only to enter the loop. If the first name is taken, the move itself
        // reports EEXIST and the next number is tried; any other outcome ends the loop. Letting
        // the move decide leaves no gap between testing a name and using it.
        int error = parent.isOpen() ? EEXIST : parent.error();
        QString target;
        for (int attempt = 1; error == EEXIST; ++attempt) {
            const QString name = FileOperations::numberedName(source.name, attempt);
            if (name.startsWith(manifestName()))
                continue;
            target = name;
            error = parent.moveNoReplace(source.name, deleted, target);
        }
        if (error) {
            result.error =
                AppLocalization::format(QStringLiteral("photo-library.error.move"),
                                        {m_libraryPath + u'/' + source.relative, FileSystemError::describe(error)});
            moveBack();
            return result;
        }
        // Recorded only after the rename succeeded, so moveBack touches nothing that did not move.
        moves.append({source.parent, source.name, target});
        result.names.append(target);
        QJsonObject entry{{kPathKey, source.relative}, {kDeletedAtKey, now}, {kGroupKey, groupIds[source.group]}};
        // value() gives an empty string past the end of the list, so a group without an asset id
        // simply has no such key.
        const QString assetId = assetIds.value(source.group);
        if (!assetId.isEmpty())
            entry.insert(kAssetIdKey, assetId);
        // The first file moved for a group becomes its primary one, so the order in which the
        // caller lists the files matters.
        if (!primaryDone.contains(source.group)) {
            primaryDone.insert(source.group);
            entry.insert(kPrimaryKey, true);
        }
        // A rename keeps the inode, size and time: what lands in the folder is what was checked.
        writeIdentity(entry, ScannedFileIdentity::fromStat(QFile::encodeName(target), *status));
        // Changes only the copy in memory; the manifest on disk stays as it was until every file
        // has moved.
        manifest->insert(target, entry);
    }

    if (!writeManifest(deleted, *manifest, result.error)) {
        moveBack();
        return result;
    }
    // One id per group, in the order of the groups, so callers can pair them by index. A group
    // whose files were all taken by earlier groups gets an id too, but no entry carries it.
    for (qsizetype g = 0; g < groups.size(); ++g)
        result.items.append(groupIds[g]);
    result.ok = true;
    return result;
}

// Puts every remaining file of an item back where it came from, or none of them. The first loop
// only looks and plans; the second creates folders and renames; the manifest is written last. The
// failure kind lets a caller tell a taken place or an unknown item from other errors.
PhotoLibraryRecentlyDeleted::Restoration PhotoLibraryRecentlyDeleted::restore(const QString& itemId)
{
    Restoration result;
    using Failure = Restoration::Failure;
    // Set in advance, so a return that names no better reason still carries a failure.
    result.failure = Failure::other;
    DirectoryHandle library;
    DirectoryHandle deleted;
    if (!openFolders(library, deleted, false, result.error)) {
        // Without a Recently Deleted folder no item can exist, so the id is reported as unknown
        // and not as a file error.
        if (deleted.error() == ENOENT) {
            result.failure = Failure::notFound;
            result.error = AppLocalization::format(QStringLiteral("photo-library.error.not-deleted"), {itemId});
        }
        return result;
    }
    deleted.lockExclusive();
    std::optional<QJsonObject> manifest = readManifest(deleted, result.error);
    if (!manifest)
        return result;

    struct Step {
        Entry entry;
        QStringList parent;
        QString name;
        int existingDepth = 0; // how many folders of `parent` exist already
    };
    QList<Step> steps;
    // Entries of this item whose files are gone. They do not stop the others, and their records
    // are dropped once the restore succeeds.
    QStringList missing;
    QSet<QString> targets;
    for (const Entry& entry : parseEntries(*manifest)) {
        if (entry.group != itemId)
            continue;
        const std::optional<DirectoryHandle::Entry> file = deleted.entry(entry.name);
        if (!file) {
            missing.append(entry.name); // removed by hand: nothing to put back
            continue;
        }
        if (file->kind == DirectoryHandle::Kind::folder) {
            result.error = AppLocalization::format(QStringLiteral("photo-library.error.not-file"), {entry.name});
            return result;
        }
        // Has a value here, because parseEntry let through only paths that plainComponents
        // accepts.
        const QStringList components = *plainComponents(entry.originalPath);
        Step step{entry, components.mid(0, components.size() - 1), components.last()};
        // Two entries meant for the same place cannot both be restored. Found here, nothing has to
        // be undone.
        if (targets.contains(entry.originalPath)) {
            result.failure = Failure::placeTaken;
            result.error =
                AppLocalization::format(QStringLiteral("photo-library.error.place-taken"), {entry.originalPath});
            return result;
        }
        targets.insert(entry.originalPath);
        // The whole way is checked before anything is made: folders that exist must be real
        // folders of the library (a link there could lead anywhere), and the place itself free.
        DirectoryHandle current = library.reopen();
        for (const QString& part : std::as_const(step.parent)) {
            DirectoryHandle next = current.folder(part);
            if (!next.isOpen()) {
                // A missing folder is fine, since it will be created. Anything else in the way,
                // such as a link or a file, stops the restore.
                if (next.error() != ENOENT) {
                    result.failure = Failure::outsideLibrary;
                    result.error = AppLocalization::format(QStringLiteral("photo-library.error.place-outside"),
                                                           {entry.originalPath});
                    return result;
                }
                // A closed handle means the folder does not exist yet, so the place is free. For
                // "2024/Trip/a.jpg" with only "2024" present, the first part opens, "Trip" gives
                // ENOENT, and the check after the loop is skipped.
                current = DirectoryHandle();
                break;
            }
            current = std::move(next);
            ++step.existingDepth;
        }
        if (current.isOpen() && current.entry(step.name)) {
            result.failure = Failure::placeTaken;
            result.error =
                AppLocalization::format(QStringLiteral("photo-library.error.place-taken"), {entry.originalPath});
            return result;
        }
        steps.append(step);
    }
    // Also reached when every file of the item is gone; the manifest is then left unchanged.
    if (steps.isEmpty()) {
        result.failure = Failure::notFound;
        result.error = AppLocalization::format(QStringLiteral("photo-library.error.not-deleted"), {itemId});
        return result;
    }

    struct Made {
        QStringList parent;
        QString name;
    };
    // Outer folders are added before the ones inside them; undo goes through the list backwards to
    // empty them from within.
    QList<Made> madeFolders;
    // Points into steps, which therefore must not be changed from here on.
    QList<const Step*> moved;
    // Files go back first, because a folder can be removed only once it is empty. A created folder
    // that received something else in the meantime stays.
    const auto undo = [&] {
        QStringList failures;
        for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
            const DirectoryHandle parent = openBelow(library, (*it)->parent);
            const int error =
                parent.isOpen() ? parent.moveNoReplace((*it)->name, deleted, (*it)->entry.name) : parent.error();
            if (error)
                failures.append(
                    QStringLiteral("%1 (%2)").arg((*it)->entry.originalPath, FileSystemError::describe(error)));
        }
        for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it)
            openBelow(library, it->parent).removeEmptyFolder(it->name);
        if (!failures.isEmpty())
            result.error += QStringLiteral("; could not move back: ") + failures.join(QStringLiteral(", "));
    };

    for (const Step& step : std::as_const(steps)) {
        DirectoryHandle current = library.reopen();
        int error = 0;
        for (qsizetype i = 0; i < step.parent.size() && !error; ++i) {
            bool created = false;
            DirectoryHandle next = current.folderOrCreate(step.parent[i], 0777, &created);
            // Only folders made here may be removed again by undo. For the parent "2024/Trip"
            // where only "2024" exists, i = 1 records the name "Trip" below "2024". A later file
            // with the same parent finds the folder present and adds no second record.
            if (created)
                madeFolders.append({step.parent.mid(0, i), step.parent[i]});
            error = next.isOpen() ? 0 : next.error();
            current = std::move(next);
        }
        if (!error)
            error = deleted.moveNoReplace(step.entry.name, current, step.name);
        if (error) {
            // The place was free when it was checked but may have been taken since; the move does
            // not replace, and that case gets the same answer as in the check.
            result.failure = error == EEXIST ? Failure::placeTaken : Failure::other;
            result.error = error == EEXIST
                               ? AppLocalization::format(QStringLiteral("photo-library.error.place-taken"),
                                                         {step.entry.originalPath})
                               : AppLocalization::format(QStringLiteral("photo-library.error.restore"),
                                                         {step.entry.originalPath, FileSystemError::describe(error)});
            undo();
            return result;
        }
        moved.append(&step);
    }

    for (const Step& step : std::as_const(steps))
        manifest->remove(step.entry.name);
    for (const QString& name : std::as_const(missing))
        manifest->remove(name);
    // Until this succeeds the manifest on disk still lists the files as deleted, so moving them
    // back makes the two agree again.
    if (!writeManifest(deleted, *manifest, result.error)) {
        undo();
        return result;
    }
    result.ok = true;
    result.failure = Failure::none;
    const auto primary =
        std::find_if(steps.cbegin(), steps.cend(), [](const Step& step) { return step.entry.primary; });
    // Entries without a primary mark fall back to the first one; steps is not empty here.
    const Step& own = primary != steps.cend() ? *primary : steps.first();
    result.originalPath = own.entry.originalPath;
    for (const Step& step : std::as_const(steps)) {
        if (result.assetId.isEmpty())
            result.assetId = step.entry.assetId;
    }
    return result;
}

PhotoLibraryRecentlyDeleted::Removal PhotoLibraryRecentlyDeleted::remove(const QStringList& itemIds)
{
    // Item ids are group ids. An id that matches no entry is passed over without an error.
    const QSet<QString> chosen(itemIds.cbegin(), itemIds.cend());
    return removeWhere([&chosen](const Entry& entry) { return chosen.contains(entry.group); });
}

PhotoLibraryRecentlyDeleted::Removal PhotoLibraryRecentlyDeleted::removeExpired(const QDateTime& now)
{
    // The limit is inclusive: an entry goes at exactly the second its retention period ends.
    return removeWhere(
        [&now](const Entry& entry) { return entry.deletedAt.addSecs(qint64(kRetentionDays) * kDaySeconds) <= now; });
}

// Deletes the chosen entries one by one. A failure leaves that file and its record in place and
// does not stop the rest. For an item of two files where the first is deleted and the second is no
// longer the file moved in, the result is files = 1, items = 0 and one error, and the second entry
// remains.
PhotoLibraryRecentlyDeleted::Removal
PhotoLibraryRecentlyDeleted::removeWhere(const std::function<bool(const Entry&)>& chosen)
{
    Removal removal;
    DirectoryHandle library;
    DirectoryHandle deleted;
    QString error;
    if (!openFolders(library, deleted, false, error)) {
        // No folder means there is nothing to remove, which is not an error.
        if (deleted.error() != ENOENT)
            removal.errors.append(error);
        return removal;
    }
    deleted.lockExclusive();
    std::optional<QJsonObject> manifest = readManifest(deleted, error);
    if (!manifest) {
        removal.errors.append(error);
        return removal;
    }

    QHash<QString, bool> groupGone; // per group touched: whether all of it is gone now
    // Kept apart from groupGone: a group whose files had all vanished beforehand is gone too, but
    // nothing was deleted for it, so it must not count as a removed item.
    QHash<QString, bool> groupRemovedSomething;
    bool changed = false;
    for (const Entry& entry : parseEntries(*manifest)) {
        if (!chosen(entry))
            continue;
        const std::optional<struct stat> file = entryStatus(deleted, entry.name);
        // Stands when no file is found; the entry is then dropped like a deleted one, without
        // counting as a file.
        int result = ENOENT;
        if (file && S_ISDIR(file->st_mode))
            result = EISDIR; // never one of ours: left for the user to look at
        else if (file && !entry.identity.matches(*file))
            result = ESTALE; // not the file that was moved in: left for the user to look at
        else if (file)
            result = deleted.removeFile(entry.name); // a link goes as the link itself
        // Set to true only when the group is first met, so a failure recorded for one file is not
        // overwritten by a later success.
        if (!groupGone.contains(entry.group))
            groupGone.insert(entry.group, true);
        if (result == 0 || result == ENOENT) {
            manifest->remove(entry.name);
            changed = true;
            if (result == 0) {
                ++removal.files;
                groupRemovedSomething[entry.group] = true;
            }
        } else {
            groupGone[entry.group] = false;
            removal.errors.append(
                result == ESTALE
                    ? AppLocalization::format(QStringLiteral("photo-library.error.remove-other"), {entry.name})
                    : AppLocalization::format(QStringLiteral("photo-library.error.remove"),
                                              {entry.name, FileSystemError::describe(result)}));
        }
    }
    for (auto it = groupGone.cbegin(); it != groupGone.cend(); ++it) {
        if (it.value() && groupRemovedSomething.value(it.key()))
            ++removal.items;
    }
    // The files are already gone, so a failed write can only be reported. The leftover entries do
    // no lasting harm: items() passes over them, and a later removal drops them as missing.
    if (changed && !writeManifest(deleted, *manifest, error))
        removal.errors.append(error);
    return removal;
}
