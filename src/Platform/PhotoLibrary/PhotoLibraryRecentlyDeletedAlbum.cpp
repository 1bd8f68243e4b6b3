/*
 * Joins the file side of the Recently Deleted folder with the library's index. Listing and removal
 * go straight to the file side, while a restore moves the files first and then asks the index to
 * list the asset under its old identifier. The index is opened just for that step, so no index
 * object is kept between calls.
 */
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeletedAlbum.h"

#include "Core/Services/DirectoryHandle.h"
#include "Platform/PhotoLibrary/PhotoLibraryIndex.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRecentlyDeletedAlbum, "tolvane.photolibrary.recentlydeleted")

PhotoLibraryRecentlyDeletedAlbum::PhotoLibraryRecentlyDeletedAlbum(Options options)
    : m_options(std::move(options)), m_files(m_options.libraryFolder)
{
}

QString PhotoLibraryRecentlyDeletedAlbum::folderPath() const
{
    return m_files.folderPath();
}

QString PhotoLibraryRecentlyDeletedAlbum::thumbnailSource(const Item& item) const
{
    // Only a plain file of the folder: a link there would show whatever it points at.
    const DirectoryHandle folder = DirectoryHandle::open(m_files.folderPath());
    const std::optional<DirectoryHandle::Entry> entry = folder.entry(item.name);
    if (!entry || entry->kind != DirectoryHandle::Kind::file)
        return {};
    return m_files.folderPath() + u'/' + item.name;
}

std::optional<QList<PhotoLibraryRecentlyDeletedAlbum::Item>>
PhotoLibraryRecentlyDeletedAlbum::items(QString* error) const
{
    return m_files.items(error);
}

PhotoLibraryRecentlyDeletedAlbum::Restoration PhotoLibraryRecentlyDeletedAlbum::restore(const QString& itemId)
{
    Restoration restored = m_files.restore(itemId);
    if (!restored.ok)
        return restored;
    // An item with no recorded identifier, or an album with no index path, skips this step and
    // still counts as restored.
    if (!restored.assetId.isEmpty() && !m_options.indexDatabasePath.isEmpty()) {
        PhotoLibraryIndex index(m_options.indexDatabasePath, m_options.libraryFolder);
        // The refresh comes first, and `giveId` is tried only if it succeeds. A failure is only
        // logged, because the files are already back in place.
        if (!index.refresh().success || !index.giveId(restored.originalPath, restored.assetId))
            qCWarning(lcRecentlyDeletedAlbum)
                << "a restored file is listed under a new identifier" << restored.originalPath;
    }
    // Called last, after the index attempt, and even when that attempt failed, since the files
    // have moved either way.
    if (m_options.libraryChanged)
        m_options.libraryChanged();
    return restored;
}

PhotoLibraryRecentlyDeletedAlbum::Removal PhotoLibraryRecentlyDeletedAlbum::remove(const QStringList& itemIds)
{
    return m_files.remove(itemIds);
}

PhotoLibraryRecentlyDeletedAlbum::Removal PhotoLibraryRecentlyDeletedAlbum::removeExpired(const QDateTime& now)
{
    const Removal removal = m_files.removeExpired(now);
    // A pass that removed nothing and met no error leaves no log line.
    if (removal.files > 0 || !removal.errors.isEmpty())
        qCInfo(lcRecentlyDeletedAlbum) << "expired items removed:" << removal.items << "files:" << removal.files
                                       << "failures:" << removal.errors;
    return removal;
}
