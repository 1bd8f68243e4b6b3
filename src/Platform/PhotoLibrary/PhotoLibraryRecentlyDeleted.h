#pragma once

#include "Core/Models/ScannedFileIdentity.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class DirectoryHandle;

// The file side of deleting photos from a folder-backed library: files move into the
// library's own "Recently Deleted" folder instead of being erased, so the user can change
// their mind. A move never replaces an existing file, a deletion or a restore happens
// completely or not at all, and the original place of every moved file is kept in a small
// manifest inside that folder so a restore can put it back. Items are kept for
// `kRetentionDays` days, then removed for good.
//
// Every step goes through folders opened without following links: a "Recently Deleted"
// folder or a manifest that is a link is refused, a restore never passes through a link on
// its way back and checks the whole way before it creates any folder, and removals unlink
// links as links. A malformed manifest entry is skipped on its own (and kept as it is);
// it never makes the rest unreadable. Changes to one library's folder are serialised by a
// lock on the folder, across threads and programs.
class PhotoLibraryRecentlyDeleted {
public:
    static constexpr int kRetentionDays = 30;

    // One file in the folder, as the manifest records it.
    struct Entry {
        QString name;         // file name inside the Recently Deleted folder
        QString originalPath; // relative to the library folder
        QDateTime deletedAt;
        QString group;        // shared by the files deleted together as one asset
        QString assetId;      // the asset's local identifier; empty when not known
        bool primary = false; // the asset's own file (not its movie or a sidecar)
        // The file as it was moved in (unrecorded for entries written before identities were
        // kept): only that same file is ever removed for good.
        ScannedFileIdentity identity;
    };

    // One file to move, and what the caller saw there: it moves only while it is still that
    // same entry.
    struct MovingFile {
        QString path;
        ScannedFileIdentity expected;
    };

    // One deleted asset: its own file, with the Live Photo movie and sidecars that went with it.
    struct Item {
        QString id;           // for restore and removal
        QString assetId;      // the local identifier it had; empty when not known
        QString name;         // its own file inside the Recently Deleted folder
        QString originalPath; // where that file came from, relative to the library
        QDateTime deletedAt;
        QStringList names;   // every file of the item present in the folder, its own first
        qint64 byteSize = 0; // of those files

        QDateTime expiresAt() const;
        // Whole days until it is removed, rounded up: kRetentionDays just after the deletion,
        // 0 once it is due. A deletion time in the future counts as now.
        int daysLeft(const QDateTime& now) const;
    };

    struct Result {
        bool ok = false;
        QString error;
        // Names given inside the Recently Deleted folder, in the order of the input files.
        QStringList names;
        // The item made of each group, in the order of the groups.
        QStringList items;
    };

    struct Restoration {
        enum class Failure { none, notFound, placeTaken, outsideLibrary, other };
        bool ok = false;
        Failure failure = Failure::none;
        QString error;
        QString assetId;      // the restored asset's old local identifier, when known
        QString originalPath; // where its own file is again, relative to the library
    };

    // What a removal really did.
    struct Removal {
        int items = 0; // items now gone completely
        int files = 0; // files this removal unlinked
        QStringList errors;
    };

    explicit PhotoLibraryRecentlyDeleted(const QString& libraryPath);

    static QString folderName();
    static QString manifestName();
    QString libraryPath() const;
    QString folderPath() const;
    QString manifestPath() const;
    // Where "photos-redirect://" leads in a file manager: the Recently Deleted folder.
    QUrl photosRedirectTarget() const;

    // The file followed by its Live Photo movie and sidecars: files in the same folder with
    // the same base name ("IMG_1.HEIC" → "IMG_1.MOV", "IMG_1.xmp", "IMG_1.HEIC.json"…).
    static QStringList filesWithSidecars(const QString& filePath);

    // For the index: true for the Recently Deleted folder and everything under it.
    bool isInsideRecentlyDeleted(const QString& path) const;

    // What lies at `path` now (a link as the link), for a file found just before it moves
    // (a sidecar); unrecorded when nothing does.
    static MovingFile asFoundNow(const QString& path);

    // Each group is one asset's files, its own file first; `assetIds`, when given, holds the
    // local identifier of each group's asset, for a restore to give back. Files outside the
    // library, inside the Recently Deleted folder already, or folders are refused before
    // anything moves; a file that is no longer the one expected (or was never recorded) is
    // refused, and what moved before it goes back. With `library`, the library folder must
    // still be the folder it names (not another folder, not one reached through a new link).
    Result moveToRecentlyDeleted(const QList<QList<MovingFile>>& groups, const QStringList& assetIds = {},
                                 const ScannedFileIdentity* library = nullptr);
    // Moves the item's files back to their original places; fails, moving nothing, when a
    // place is taken or the way there is not a plain folder of the library.
    Restoration restore(const QString& itemId);
    // Removes the items' files for good: each only while it is still the file that was moved
    // in (an entry without a recorded identity stays, with an error).
    Removal remove(const QStringList& itemIds);
    // Removes for good every file deleted `kRetentionDays` days or more before `now`.
    Removal removeExpired(const QDateTime& now);

    // The well-formed entries; empty when there is no manifest; nullopt when it cannot be read.
    std::optional<QList<Entry>> entries(QString* error = nullptr) const;
    // The items whose files are still in the folder, most recently deleted first.
    std::optional<QList<Item>> items(QString* error = nullptr) const;

private:
    // The path with its parent folder resolved, the last component kept as is so a
    // symlink stays the link itself; empty when the parent does not exist.
    static QString resolvedPath(const QString& path);
    // Relative to the library, or nullopt when outside it.
    std::optional<QString> relativeToLibrary(const QString& path) const;

    // The library folder and its Recently Deleted folder (created when `create`), or why not.
    bool openFolders(DirectoryHandle& library, DirectoryHandle& deleted, bool create, QString& error) const;
    std::optional<QJsonObject> readManifest(const DirectoryHandle& deleted, QString& error) const;
    // The manifest with `deleted` opened for reading it: empty when there is no folder yet,
    // nothing (the reason in `error`) when it cannot be read.
    std::optional<QJsonObject> manifestToRead(DirectoryHandle& deleted, QString* error) const;
    bool writeManifest(const DirectoryHandle& deleted, const QJsonObject& manifest, QString& error) const;
    Removal removeWhere(const std::function<bool(const Entry&)>& chosen);

    QString m_libraryPath;
};
