#pragma once

#include "Core/Services/SettingsStore.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"

#include <QDir>
#include <QString>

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
