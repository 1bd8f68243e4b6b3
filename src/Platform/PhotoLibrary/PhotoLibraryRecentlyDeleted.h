#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The file side of deleting photos from a folder-backed library: files move into the
// library's own "Recently Deleted" folder instead of being erased, so the user can change
// their mind. A move never replaces an existing file, a deletion happens completely or not
// at all, and the original place of every moved file is kept in a small manifest inside
// that folder so a restore can put it back.
class PhotoLibraryRecentlyDeleted {
public:
    struct Entry {
        QString name; // file name inside the Recently Deleted folder
        QString originalPath; // relative to the library folder
        QDateTime deletedAt;
    };

    struct Result {
        bool ok = false;
        QString error;
        // Names given inside the Recently Deleted folder, in the order of the input files.
        QStringList names;
    };

    explicit PhotoLibraryRecentlyDeleted(const QString& libraryPath);

    static QString folderName();
    static QString manifestName();
    QString libraryPath() const;
    QString folderPath() const;
    QString manifestPath() const;
    // Where "photos-redirect://" leads: the Recently Deleted folder.
    QUrl photosRedirectTarget() const;

    // The file followed by its Live Photo movie and sidecars: files in the same folder with
    // the same base name ("IMG_1.HEIC" → "IMG_1.MOV", "IMG_1.xmp", "IMG_1.HEIC.json"…).
    static QStringList filesWithSidecars(const QString& filePath);

    // For the index: true for the Recently Deleted folder and everything under it.
    bool isInsideRecentlyDeleted(const QString& path) const;

    // Each group is one asset's files. Files outside the library, inside the Recently
    // Deleted folder already, or folders are refused before anything moves.
    Result moveToRecentlyDeleted(const QList<QStringList>& groups);
    // Moves the named file back to its original place; fails when that place is taken.
    Result restore(const QString& name);

    // Empty when the manifest is missing; nullopt when it cannot be read.
    std::optional<QList<Entry>> entries() const;

private:
    // The path with its parent folder resolved, the last component kept as is so a
    // symlink stays the link itself; empty when the parent does not exist.
    static QString resolvedPath(const QString& path);
    // Relative to the library, or nullopt when outside it.
    std::optional<QString> relativeToLibrary(const QString& path) const;

    QString m_libraryPath;
};
