/*
 * Sums up a scan's groups once on construction and later resolves a set of selected ids to items,
 * paths or bytes. Paths and bytes both go through selectedItems(), so they cover the same items.
 */
#include "Core/Models/JunkScanResult.h"

JunkScanResult::JunkScanResult(const QList<JunkGroup>& groups) : groups(groups)
{
    for (const JunkGroup& group : groups) {
        const qint64 size = group.totalSize();
        totalBytes += size;
        // The group's level decides, not the item's: a safe group of 300 bytes and a review group
        // of 200 add 300, 200 and 500 to the safe, review and total sums.
        if (group.safetyLevel == JunkSafetyLevel::safeToClean)
            safeBytes += size;
        else
            reviewBytes += size;
        totalItemsCount += int(group.items.size());
    }
}

QSet<QString> JunkScanResult::recommendedSelection() const
{
    QSet<QString> ids;
    for (const JunkGroup& group : groups) {
        if (group.safetyLevel != JunkSafetyLevel::safeToClean)
            continue;
        for (const JunkItem& item : group.items)
            if (!item.recentlyModified)
                ids.insert(item.id);
    }
    return ids;
}

// Results follow the order of groups and items, not of the set; ids that match no item are
// ignored.
QList<JunkItem> JunkScanResult::selectedItems(const QSet<QString>& selectedIds) const
{
    QList<JunkItem> items;
    for (const JunkGroup& group : groups)
        for (const JunkItem& item : group.items)
            if (selectedIds.contains(item.id))
                items.append(item);
    return items;
}

QStringList JunkScanResult::selectedPaths(const QSet<QString>& selectedIds) const
{
    QStringList paths;
    for (const JunkItem& item : selectedItems(selectedIds))
        paths.append(item.path());
    return paths;
}

qint64 JunkScanResult::selectedBytes(const QSet<QString>& selectedIds) const
{
    qint64 total = 0;
    for (const JunkItem& item : selectedItems(selectedIds))
        total += item.size;
    return total;
}
