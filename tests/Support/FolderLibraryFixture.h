#pragma once

#include "Core/Services/SettingsStore.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeleted.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

namespace FolderLibraryFixture {

// What a folder library over `folder` is made with: its index and thumbnails kept in `dataDir`,
// its access read from `settings`, where it is granted here.
inline FolderPhotoLibrary::Options granted(const QString& folder, const QDir& dataDir, SettingsStore* settings)
{
    settings->setString(QStringLiteral("photo-library.access"), QStringLiteral("authorized"));
    FolderPhotoLibrary::Options options;
    options.libraryFolder = folder;
    options.databasePath = dataDir.filePath(QStringLiteral("index.sqlite"));
    options.thumbnailCacheFolder = dataDir.filePath(QStringLiteral("cache"));
    options.settings = settings;
    return options;
}

} // namespace FolderLibraryFixture

// Files to move into Recently Deleted, each as it is on disk now (what a caller that just
// listed them would have seen).
inline QList<QList<PhotoLibraryRecentlyDeleted::MovingFile>> asFound(const QList<QStringList>& groups)
{
    QList<QList<PhotoLibraryRecentlyDeleted::MovingFile>> files;
    for (const QStringList& group : groups) {
        QList<PhotoLibraryRecentlyDeleted::MovingFile> moving;
        for (const QString& path : group)
            moving.append(PhotoLibraryRecentlyDeleted::asFoundNow(path));
        files.append(moving);
    }
    return files;
}
