#pragma once

#include "Core/Models/JunkCategoryType.h"
#include "Core/Models/JunkSafetyLevel.h"
#include "Core/Models/ScannedFileIdentity.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// One file or folder found by a junk scan. A plain value: the screen keys its selection by
// `id`, and cleaning reads the location, size and category back.
struct JunkItem {
    // What the entry was when it was scanned; cleaning removes it only if it still is.
    enum class EntryType { regularFile, directory, symlink, other };

    QString id; // the cleaned absolute path
    QUrl url;   // file URL of `id`
    QString name;
    qint64 size = 0; // bytes on disk, as measured by the scan
    JunkCategoryType category = JunkCategoryType::appCaches;
    JunkSafetyLevel safetyLevel = JunkSafetyLevel::safeToClean;
    std::optional<QString> detail;
    bool isDirectory = false;

    // The folder the scan walked to find the item; cleaning touches nothing outside it.
    QString scanRoot;
    EntryType entryType = EntryType::regularFile;
    // The entry as scanned, and the folder the scan listed it from: removal refuses an entry
    // or a scan folder that is no longer the one seen, and an item without them.
    ScannedFileIdentity identity;
    ScannedFileIdentity scanRootIdentity;
    // Newest modification of the file, or of any file inside the folder.
    QDateTime lastModified;
    // Modified within a day of the scan (a download in progress, an editor's swap file):
    // listed, but never preselected.
    bool recentlyModified = false;

    JunkItem() = default;
    // `path` is made absolute and cleaned ("a/../b" becomes "b"); `id` is that path.
    JunkItem(const QString& path, const QString& name, qint64 size, JunkCategoryType category,
             JunkSafetyLevel safetyLevel, const std::optional<QString>& detail, bool isDirectory);

    QString path() const { return id; }

    friend bool operator==(const JunkItem&, const JunkItem&) = default;
};

size_t qHash(const JunkItem& item, size_t seed = 0);
