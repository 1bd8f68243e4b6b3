#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgress.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryJson.h"

#include <QSet>

#include <algorithm>

namespace {
const QString progressKeyTotal = QStringLiteral("totalCount");
const QString progressKeyProcessed = QStringLiteral("processedCount");
const QString progressKeyNewest = QStringLiteral("newestProcessed");
const QString progressKeyOldest = QStringLiteral("oldestProcessed");
const QString progressKeyId = QStringLiteral("id");
const QString progressKeyDate = QStringLiteral("date");

QJsonObject entryJson(const PhotoLibraryScanEntry& entry)
{
    QJsonObject object { { progressKeyId, entry.id } };
    if (entry.date)
        object.insert(progressKeyDate, PhotoLibraryJson::dateValue(*entry.date));
    return object;
}

std::optional<PhotoLibraryScanEntry> readEntry(const QJsonValue& value)
{
    const auto id = PhotoLibraryJson::readString(value.toObject().value(progressKeyId));
    if (!value.isObject() || !id)
        return std::nullopt;
    PhotoLibraryScanEntry entry { *id, std::nullopt };
    if (!PhotoLibraryJson::isAbsent(value.toObject(), progressKeyDate)) {
        entry.date = PhotoLibraryJson::readDate(value.toObject().value(progressKeyDate));
        if (!entry.date)
            return std::nullopt;
    }
    return entry;
}

bool isNewer(const std::optional<QDateTime>& date, const std::optional<QDateTime>& than)
{
    return date && than && *date > *than;
}

// Which photos of `current` count as processed. With markers, the processed photos are the
// span between them: a scan only ever extends that span at either end. A marker photo that
// has since been deleted is placed by its date instead. Without markers (a value stored by
// the plain form) the growth since then is taken to be new photos at the newest end.
QList<bool> processedFlags(const std::optional<PhotoLibraryScanProgress>& stored,
    const QList<PhotoLibraryScanEntry>& current)
{
    const qsizetype size = current.size();
    QList<bool> flags(size, false);
    if (!stored)
        return flags;
    if (stored->newestProcessed && stored->oldestProcessed) {
        qsizetype newestIndex = -1;
        qsizetype oldestIndex = -1;
        for (qsizetype i = 0; i < size; ++i) {
            if (current[i].id == stored->newestProcessed->id)
                newestIndex = i;
            if (current[i].id == stored->oldestProcessed->id)
                oldestIndex = i;
        }
        for (qsizetype i = 0; i < size; ++i) {
            const bool newer = newestIndex >= 0 ? i < newestIndex
                                                : isNewer(current[i].date, stored->newestProcessed->date);
            const bool older = oldestIndex >= 0 ? i > oldestIndex
                                                : isNewer(stored->oldestProcessed->date, current[i].date);
            flags[i] = !newer && !older;
        }
        return flags;
    }
    if (stored->totalCount > size)
        return flags; // the library shrank: positions mean nothing any more, start over
    const qsizetype grown = size - stored->totalCount;
    const qsizetype processed = std::clamp<qint64>(stored->processedCount, 0, size - grown);
    for (qsizetype i = grown; i < grown + processed; ++i)
        flags[i] = true;
    return flags;
}
} // namespace

QJsonObject PhotoLibraryScanProgress::toJson() const
{
    QJsonObject object { { progressKeyTotal, totalCount }, { progressKeyProcessed, processedCount } };
    if (newestProcessed && oldestProcessed) {
        object.insert(progressKeyNewest, entryJson(*newestProcessed));
        object.insert(progressKeyOldest, entryJson(*oldestProcessed));
    }
    return object;
}

std::optional<PhotoLibraryScanProgress> PhotoLibraryScanProgress::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto total = PhotoLibraryJson::readInteger(object.value(progressKeyTotal));
    const auto processed = PhotoLibraryJson::readInteger(object.value(progressKeyProcessed));
    if (!total || !processed)
        return std::nullopt;
    PhotoLibraryScanProgress progress { *total, *processed, std::nullopt, std::nullopt };
    const auto newest = readEntry(object.value(progressKeyNewest));
    const auto oldest = readEntry(object.value(progressKeyOldest));
    if (newest && oldest) {
        progress.newestProcessed = newest;
        progress.oldestProcessed = oldest;
    }
    return progress;
}

QList<PhotoLibraryScanEntry> PhotoLibraryScanProgress::pendingPhotos(
    const std::optional<PhotoLibraryScanProgress>& stored, const QList<PhotoLibraryScanEntry>& current)
{
    // Photos newer than the processed span are walked upwards from the span, so that any
    // batch keeps the processed photos one unbroken span that the two markers describe.
    const QList<bool> flags = processedFlags(stored, current);
    const qsizetype firstProcessed = flags.indexOf(true);
    QList<PhotoLibraryScanEntry> pending;
    for (qsizetype i = firstProcessed - 1; i >= 0; --i)
        pending.append(current[i]);
    for (qsizetype i = std::max<qsizetype>(firstProcessed, 0); i < current.size(); ++i) {
        if (!flags[i])
            pending.append(current[i]);
    }
    return pending;
}

PhotoLibraryScanProgress PhotoLibraryScanProgress::afterBatch(const std::optional<PhotoLibraryScanProgress>& stored,
    const QList<PhotoLibraryScanEntry>& current, const QList<PhotoLibraryScanEntry>& batch)
{
    QList<bool> flags = processedFlags(stored, current);
    QSet<QString> batchIds;
    for (const PhotoLibraryScanEntry& entry : batch)
        batchIds.insert(entry.id);
    PhotoLibraryScanProgress progress { current.size(), 0, std::nullopt, std::nullopt };
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (!flags[i] && !batchIds.contains(current[i].id))
            continue;
        ++progress.processedCount;
        if (!progress.newestProcessed)
            progress.newestProcessed = current[i];
        progress.oldestProcessed = current[i];
    }
    return progress;
}
