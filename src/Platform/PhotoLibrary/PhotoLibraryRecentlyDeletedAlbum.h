#pragma once

#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeleted.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The Recently Deleted album of a folder library, as the program shows it: the deleted items
// with their days left, restoring an item to its original place under the identifier it had,
// removing items for good, and removing the items whose time is up. Any thread; the index is
// opened on the calling thread.
class PhotoLibraryRecentlyDeletedAlbum {
public:
    using Item = PhotoLibraryRecentlyDeleted::Item;
    using Restoration = PhotoLibraryRecentlyDeleted::Restoration;
    using Removal = PhotoLibraryRecentlyDeleted::Removal;

    struct Options {
        QString libraryFolder;                // as the library's index knows it
        QString indexDatabasePath;            // the library's index, which gives restored assets their ids
        std::function<void()> libraryChanged; // after a restore put files back into the library
    };

    explicit PhotoLibraryRecentlyDeletedAlbum(Options options);

    // The folder itself, for a file manager.
    QString folderPath() const;
    // The file an item's thumbnail comes from; empty when it is not a plain file.
    QString thumbnailSource(const Item& item) const;

    std::optional<QList<Item>> items(QString* error = nullptr) const;
    // Puts the item back and has the index list it under its old identifier.
    Restoration restore(const QString& itemId);
    Removal remove(const QStringList& itemIds);
    Removal removeExpired(const QDateTime& now = QDateTime::currentDateTimeUtc());

private:
    Options m_options;
    PhotoLibraryRecentlyDeleted m_files;
};
