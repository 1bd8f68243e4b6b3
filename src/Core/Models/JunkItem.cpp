/*
 * Builds junk items from a path and hashes them for use in hashed containers.
 */
#include "Core/Models/JunkItem.h"

#include <QDir>
#include <QHash>

// url is made from id, which works because id is declared before it. The entry type can only
// become directory or regularFile here; links, the scan root and the identities must be set
// afterwards.
JunkItem::JunkItem(const QString& path, const QString& name, qint64 size, JunkCategoryType category,
                   JunkSafetyLevel safetyLevel, const std::optional<QString>& detail, bool isDirectory)
    : id(QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path))),
      url(QUrl::fromLocalFile(id)), name(name), size(size), category(category), safetyLevel(safetyLevel),
      detail(detail), isDirectory(isDirectory), entryType(isDirectory ? EntryType::directory : EntryType::regularFile)
{
}

// Equality compares all members, and the hash uses some of them, so equal items hash alike.
// Anything added here must also take part in equality.
size_t qHash(const JunkItem& item, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.id);
    seed = combine(seed, item.url);
    seed = combine(seed, item.name);
    seed = combine(seed, item.size);
    seed = combine(seed, JunkCategoryTypes::rawValue(item.category));
    seed = combine(seed, JunkSafetyLevels::rawValue(item.safetyLevel));
    seed = combine(seed, item.detail.has_value());
    if (item.detail)
        seed = combine(seed, *item.detail);
    seed = combine(seed, item.isDirectory);
    return seed;
}
