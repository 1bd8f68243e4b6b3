// Where the photo library and its Recently Deleted folder are: the window asks at start, before
// the tools' library (and the rest of PhotoLibrarySaver and PhotoLibraryRecentlyDeleted) is
// loaded.
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeleted.h"
#include "Platform/PhotoLibrary/PhotoLibrarySaver.h"

#include "Core/Services/SettingsStore.h"

#include <QStandardPaths>

QString PhotoLibrarySaver::libraryFolder()
{
    return libraryFolder(SettingsStore::shared());
}

QString PhotoLibrarySaver::libraryFolder(const SettingsStore& settings)
{
    if (const QString fromEnvironment = qEnvironmentVariable("TOLVANE_PHOTO_LIBRARY"); !fromEnvironment.isEmpty())
        return fromEnvironment;
    if (const QString chosen = settings.string(QStringLiteral("photo-library.folder")); !chosen.isEmpty())
        return chosen;
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString PhotoLibraryRecentlyDeleted::folderName()
{
    return QStringLiteral("Recently Deleted");
}
