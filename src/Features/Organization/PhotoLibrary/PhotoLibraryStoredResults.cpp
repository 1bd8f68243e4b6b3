/*
 * Removes photos from saved scan results, either by a given set of ids or because the library no
 * longer returns them. Both entry points end in prune, which picks the record type a task saves
 * under, loads that list from the store, filters it and saves it again only if something was
 * removed. Bursts take a path of their own, since removing a member can change the keeper or
 * dissolve the group. Pruning runs under the process-wide lock from exclusive, because each pass
 * is a read followed by a write.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryStoredResults.h"

#include "Features/Organization/PhotoLibrary/AlbumSceneAsset.h"
#include "Features/Organization/PhotoLibrary/BurstGrouping.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryCandidate.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityAnalysisService.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityCandidate.h"

#include <algorithm>
#include <functional>

namespace PhotoLibraryStoredResults {

namespace {

using Drop = std::function<bool(const QString& id)>;

// These overloads give the templates below one way to reach the photo id, which is called id in
// some records and assetID in others.
const QString& idOf(const PhotoLibraryCandidate& record)
{
    return record.id;
}
const QString& idOf(const AlbumSceneAsset& record)
{
    return record.id;
}
const QString& idOf(const PhotoQualityCandidate& record)
{
    return record.assetID;
}

// Rewrites one task's saved list without the dropped photos. A result that cannot be read is
// left alone: it counts as nothing saved already, and the next save replaces it.
template <typename Record>
qsizetype pruneRecords(PhotoLibraryScanProgressStore& store, PhotoLibraryScanTask task, const Drop& drop)
{
    std::optional<QList<Record>> records = store.result<Record>(task);
    if (!records)
        return 0;
    const qsizetype dropped = records->removeIf([&](const Record& record) { return drop(idOf(record)); });
    // A list that lost nothing is not written back, so pruning ids that a task never saved costs
    // only a read.
    if (dropped > 0)
        store.saveResult(*records, task);
    return dropped;
}

// Burst photos sit inside groups, so the flat filter of pruneRecords does not fit;
// burstGroupsWithout filters the members and decides which groups survive.
qsizetype pruneBursts(PhotoLibraryScanProgressStore& store, PhotoLibraryScanTask task, const Drop& drop)
{
    std::optional<QList<BurstPhotoGroup>> groups = store.result<BurstPhotoGroup>(task);
    if (!groups)
        return 0;
    qsizetype dropped = 0;
    const QList<BurstPhotoGroup> kept = burstGroupsWithout(*groups, drop, &dropped);
    if (dropped > 0)
        store.saveResult(kept, task);
    return dropped;
}

// What each scan saves; a few tasks exist that no scan saves anything under.
enum class RecordKind { none, candidates, qualityCandidates, bursts, sceneHits };

// This is the one place that ties a task to its saved type. prune and savedIDs both go through it,
// so they read a task's result as the same record type.
RecordKind recordKind(PhotoLibraryScanTask task)
{
    switch (task) {
    case PhotoLibraryScanTask::similarPhotos:
        return RecordKind::candidates;
    case PhotoLibraryScanTask::blurryPhotos:
        return RecordKind::qualityCandidates;
    case PhotoLibraryScanTask::nativeBurstPhotos:
    case PhotoLibraryScanTask::rapidBurstPhotos:
        return RecordKind::bursts;
    case PhotoLibraryScanTask::screenRecordings:
    case PhotoLibraryScanTask::shortVideos:
    case PhotoLibraryScanTask::qrCodes:
    case PhotoLibraryScanTask::documents:
    case PhotoLibraryScanTask::selfies:
    case PhotoLibraryScanTask::recentScreenshots:
        return RecordKind::sceneHits;
    case PhotoLibraryScanTask::allBurstPhotos:
    case PhotoLibraryScanTask::largeMedia:
    case PhotoLibraryScanTask::screenshotPhotos:
        break;
    }
    return RecordKind::none;
}

// Takes no lock itself: the caller holds the one from exclusive, so that the load and the save
// inside form one step.
qsizetype prune(PhotoLibraryScanProgressStore& store, PhotoLibraryScanTask task, const Drop& drop)
{
    switch (recordKind(task)) {
    case RecordKind::candidates:
        return pruneRecords<PhotoLibraryCandidate>(store, task, drop);
    case RecordKind::qualityCandidates:
        return pruneRecords<PhotoQualityCandidate>(store, task, drop);
    case RecordKind::bursts:
        return pruneBursts(store, task, drop);
    case RecordKind::sceneHits:
        return pruneRecords<AlbumSceneAsset>(store, task, drop);
    case RecordKind::none:
        break;
    }
    return 0;
}

template <typename Record>
void collectIDs(PhotoLibraryScanProgressStore& store, PhotoLibraryScanTask task, QStringList& ids)
{
    if (const auto records = store.result<Record>(task))
        for (const Record& record : *records)
            ids.append(idOf(record));
}

// Lists the ids in saved order, for bursts those of all members rather than of the keepers alone.
// A result that is missing or unreadable gives an empty list.
QStringList savedIDs(PhotoLibraryScanProgressStore& store, PhotoLibraryScanTask task)
{
    QStringList ids;
    switch (recordKind(task)) {
    case RecordKind::candidates:
        collectIDs<PhotoLibraryCandidate>(store, task, ids);
        break;
    case RecordKind::qualityCandidates:
        collectIDs<PhotoQualityCandidate>(store, task, ids);
        break;
    case RecordKind::bursts:
        if (const auto groups = store.result<BurstPhotoGroup>(task))
            for (const BurstPhotoGroup& group : *groups)
                for (const PhotoQualityCandidate& candidate : group.candidates)
                    ids.append(candidate.assetID);
        break;
    case RecordKind::sceneHits:
        collectIDs<AlbumSceneAsset>(store, task, ids);
        break;
    case RecordKind::none:
        break;
    }
    return ids;
}

} // namespace

QList<BurstPhotoGroup> burstGroupsWithout(const QList<BurstPhotoGroup>& groups,
                                          const std::function<bool(const QString&)>& drop, qsizetype* dropped)
{
    // A burst keeps what is left of it while two photos remain; losing its keeper, it takes
    // the best of the rest, and a rapid-shot set is renamed after its new members as a fresh
    // scan would name it.
    qsizetype removedCount = 0;
    QList<BurstPhotoGroup> kept;
    for (const BurstPhotoGroup& group : groups) {
        QList<PhotoQualityCandidate> members = group.candidates;
        const qsizetype removed = members.removeIf([&](const PhotoQualityCandidate& c) { return drop(c.assetID); });
        // Counts the photos that matched drop, not those that vanish with their group: a burst of
        // two that loses one adds 1, although the whole burst goes.
        removedCount += removed;
        // An untouched group is copied as it is, so its keeper and identifier stay exactly as
        // saved.
        if (removed == 0) {
            kept.append(group);
            continue;
        }
        if (members.size() < 2)
            continue;
        QString keeper = group.recommendedAssetID;
        if (std::none_of(members.cbegin(), members.cend(),
                         [&](const PhotoQualityCandidate& c) { return c.assetID == keeper; }))
            keeper = members[PhotoQualityAnalysisService::bestCandidateIndex(members).value_or(0)].assetID;
        // A native burst keeps its saved identifier; for other sources none is passed, which
        // leaves the naming to make.
        const std::optional<QString> identifier =
            group.source == BurstPhotoGroupSource::nativeBurst ? std::optional(group.identifier) : std::nullopt;
        kept.append(BurstPhotoGroup::make(members, keeper, group.source, identifier));
    }
    if (dropped)
        *dropped = removedCount;
    return kept;
}

// The caller must keep the returned lock in a variable, as the mutex is released when that object
// goes. The mutex is not recursive: taking it again on a thread that already holds it is not
// allowed.
std::unique_lock<std::mutex> exclusive()
{
    static std::mutex mutex;
    return std::unique_lock<std::mutex>(mutex);
}

void forgetAssets(PhotoLibraryScanProgressStore& store, const QSet<QString>& ids)
{
    if (ids.isEmpty())
        return;
    // Held over the whole loop, so no other holder of this lock can save between the pruning of
    // two tasks.
    const auto lock = exclusive();
    const Drop drop = [&](const QString& id) { return ids.contains(id); };
    for (int i = 0; i < PhotoLibraryScanTasks::count; ++i)
        prune(store, PhotoLibraryScanTask(i), drop);
}

qsizetype dropUnresolved(PhotoLibraryScanProgressStore& store, PhotoLibraryScanTask task, const PhotoLibrary& library)
{
    // Without access every fetch comes back empty: that says nothing about what still exists.
    if (!PhotoAuthorizationStatuses::grantsAccess(library.authorizationStatus()))
        return 0;
    // This read and the library lookup happen before the lock is taken, so a slow lookup does not
    // block a save. With A, B and C saved and only A and C found, gone holds just B; a photo D
    // saved in the meantime is not in gone and stays.
    const QStringList ids = savedIDs(store, task);
    if (ids.isEmpty())
        return 0;
    QSet<QString> existing;
    for (const PhotoAsset& asset : library.fetchAssets(ids))
        existing.insert(asset.localIdentifier);
    // Only photos known to be gone: a scan may have saved new ones since the ids were read.
    QSet<QString> gone;
    for (const QString& id : ids)
        if (!existing.contains(id))
            gone.insert(id);
    if (gone.isEmpty())
        return 0;
    const auto lock = exclusive();
    // prune loads the result afresh under the lock instead of writing back what was read above,
    // which would lose a save made since.
    return prune(store, task, [&](const QString& id) { return gone.contains(id); });
}

} // namespace PhotoLibraryStoredResults
