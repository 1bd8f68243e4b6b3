/*
 * Finds bursts in the photo library, keeps them as a list of groups with one photo to keep in
 * each, and turns selections in that list into delete requests. Data passes through plan():
 * analyse widens a batch by its neighbours, loads the photos and groups them; merge drops photos
 * that have left the library, folds the rest into the stored groups and saves them. That same list
 * type reaches showResult() inside a std::any and becomes m_groups, which the selection methods
 * read. The static functions touch no member, so a scan depends only on the mode it was started
 * with.
 */
#include "Features/Organization/PhotoLibrary/BurstPhotoReviewModel.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryStoredResults.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityAnalysisService.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <numeric>

namespace {

// Candidates of `first` then `second`, each photo once (its first record).
QList<PhotoQualityCandidate> unitedCandidates(const QList<PhotoQualityCandidate>& first,
                                              const QList<PhotoQualityCandidate>& second)
{
    QList<PhotoQualityCandidate> united;
    QSet<QString> seen;
    // The first list goes in before the second, so both the order and the kept record come from
    // it: [a, b] and [b, c] give [a, b, c] with b as scored in the first list.
    for (const QList<PhotoQualityCandidate>* list : {&first, &second})
        for (const PhotoQualityCandidate& candidate : *list)
            if (!seen.contains(candidate.assetID)) {
                seen.insert(candidate.assetID);
                united.append(candidate);
            }
    return united;
}

// The list must not be empty: when no best index is found the first candidate is taken, and that
// has to exist.
QString bestAssetID(const QList<PhotoQualityCandidate>& candidates)
{
    return candidates[PhotoQualityAnalysisService::bestCandidateIndex(candidates).value_or(0)].assetID;
}

// Identifiers compare as plain strings, so camera bursts ("native-...") come before rapid shots
// ("rapidShots-..."), and the list keeps the same order however the windows arrived.
void sortByIdentifier(QList<BurstPhotoGroup>& groups)
{
    std::stable_sort(groups.begin(), groups.end(),
                     [](const BurstPhotoGroup& a, const BurstPhotoGroup& b) { return a.identifier < b.identifier; });
}

} // namespace

BurstPhotoReviewModel::BurstPhotoReviewModel(QObject* parent) : PhotoLibraryReviewModel(parent)
{
    // Both tasks are named here, whatever the current mode, because the constructor runs once
    // while the mode can change later.
    followScans({PhotoLibraryScanTask::nativeBurstPhotos, PhotoLibraryScanTask::rapidBurstPhotos});
}

PhotoLibraryScanTask BurstPhotoReviewModel::task(BurstDiscoveryMode mode)
{
    return mode == BurstDiscoveryMode::nativeOnly ? PhotoLibraryScanTask::nativeBurstPhotos
                                                  : PhotoLibraryScanTask::rapidBurstPhotos;
}

// The order matters: currentTask() and scanPlan() both read m_mode, so pause() has to run while it
// still names the old mode, and switchTask() only after it names the new one. Choosing the current
// mode again returns early and leaves a running scan and the selection alone.
void BurstPhotoReviewModel::setDiscoveryMode(BurstDiscoveryMode mode)
{
    if (mode == m_mode)
        return;
    pause();
    setSelection({});
    m_mode = mode;
    m_groups.clear();
    switchTask();
}

// The pointer leads into m_groups and is good only until that list is next assigned or cleared, so
// callers should use it at once and keep the identifier instead.
const BurstPhotoGroup* BurstPhotoReviewModel::group(const QString& identifier) const
{
    for (const BurstPhotoGroup& group : m_groups)
        if (group.identifier == identifier)
            return &group;
    return nullptr;
}

QSet<QString> BurstPhotoReviewModel::groupSelection(const BurstPhotoGroup& group) const
{
    return selectedOf(group.candidates, &PhotoQualityCandidate::assetID);
}

// The keepers of all groups are collected before any are taken out, so the result does not depend
// on group order. Groups {a, b} keeping a and {c, d, e} keeping d give the selection {b, c, e}.
void BurstPhotoReviewModel::selectAllNonRecommended()
{
    QSet<QString> keepers;
    for (const BurstPhotoGroup& group : m_groups)
        keepers.insert(group.recommendedAssetID);
    setSelection(listedIDs().subtract(keepers));
}

// The current selection is passed along with the others because it decides the direction of the
// toggle. A selected keeper counts too: with only the keeper selected, the click clears the group
// rather than selecting the rest.
void BurstPhotoReviewModel::toggleOthers(const QString& identifier)
{
    const BurstPhotoGroup* found = group(identifier);
    if (!found)
        return;
    QStringList others;
    for (const PhotoQualityCandidate& candidate : found->candidates)
        if (candidate.assetID != found->recommendedAssetID)
            others.append(candidate.assetID);
    toggleGroup(groupSelection(*found), others);
}

// The target carries only the selected members, so the keeper is included if the user selected it
// by hand. An identifier that is no longer listed does nothing.
void BurstPhotoReviewModel::requestGroupDelete(const QString& identifier)
{
    if (const BurstPhotoGroup* found = group(identifier))
        requestDelete(
            PhotoLibraryDeleteTarget::group(BurstPhotoGroupSources::rawValue(found->source), groupSelection(*found)));
}

QSet<QString> BurstPhotoReviewModel::listedIDs() const
{
    QSet<QString> ids;
    for (const BurstPhotoGroup& group : m_groups)
        for (const PhotoQualityCandidate& candidate : group.candidates)
            ids.insert(candidate.assetID);
    return ids;
}

QList<BurstPhotoGroup> BurstPhotoReviewModel::merge(const QList<BurstPhotoGroup>& existing,
                                                    const QList<BurstPhotoGroup>& window)
{
    QList<BurstPhotoGroup> merged = existing;
    // Maps an identifier to its position in merged. Positions stay valid because the loop only
    // appends or overwrites in place.
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < merged.size(); ++i)
        index.insert(merged[i].identifier, i);
    for (const BurstPhotoGroup& group : window) {
        const auto found = index.constFind(group.identifier);
        if (found == index.cend()) {
            index.insert(group.identifier, merged.size());
            merged.append(group);
            continue;
        }
        BurstPhotoGroup& old = merged[*found];
        // The keeper is chosen again from the united list, since a better photo may have come from
        // either side. The union is built in its own list first because old is overwritten on the
        // next line.
        const QList<PhotoQualityCandidate> united = unitedCandidates(old.candidates, group.candidates);
        old = BurstPhotoGroup{united, bestAssetID(united), group.source, group.identifier};
    }
    return joinSharedMembers(merged);
}

QList<BurstPhotoGroup> BurstPhotoReviewModel::joinSharedMembers(const QList<BurstPhotoGroup>& groups)
{
    // Union-find over the groups, joined through the photos they share.
    QList<qsizetype> parent(groups.size());
    std::iota(parent.begin(), parent.end(), qsizetype(0));
    // Finds the representative of a group's set, pointing each visited entry at its grandparent on
    // the way so that later lookups are shorter.
    const auto root = [&parent](qsizetype i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    // Remembers one group per photo, the first that holds it; each later holder is linked to that
    // one, which is enough to connect them all. With groups 0 {a, b}, 1 {c, d} and 2 {b, c}, photo
    // b links 2 to 0 and photo c then links that set to 1, so all three become one.
    QHash<QString, qsizetype> owner;
    for (qsizetype i = 0; i < groups.size(); ++i)
        for (const PhotoQualityCandidate& candidate : groups[i].candidates) {
            const auto found = owner.constFind(candidate.assetID);
            if (found == owner.cend())
                owner.insert(candidate.assetID, i);
            else
                parent[root(i)] = root(*found);
        }

    QMap<qsizetype, QList<qsizetype>> components;
    for (qsizetype i = 0; i < groups.size(); ++i)
        components[root(i)].append(i);
    QList<BurstPhotoGroup> joined;
    for (const QList<qsizetype>& members : std::as_const(components)) {
        // A group that shares nothing passes through unchanged, with its keeper and name. Running
        // the function on its own result therefore changes nothing, which resultReader() relies on
        // when it compares.
        if (members.size() == 1) {
            joined.append(groups[members.first()]);
            continue;
        }
        QList<PhotoQualityCandidate> united;
        std::optional<QString> nativeIdentifier;
        for (qsizetype i : members) {
            united = unitedCandidates(united, groups[i].candidates);
            if (!nativeIdentifier && groups[i].source == BurstPhotoGroupSource::nativeBurst)
                nativeIdentifier = groups[i].identifier;
        }
        // The first camera burst in the set lends its identifier. Without one, make() derives a
        // new name from the members: "rapidShots-a-b" joined with "rapidShots-b-c" becomes
        // "rapidShots-a-b-c".
        joined.append(BurstPhotoGroup::make(united, bestAssetID(united),
                                            nativeIdentifier ? BurstPhotoGroupSource::nativeBurst
                                                             : BurstPhotoGroupSource::rapidShots,
                                            nativeIdentifier));
    }
    sortByIdentifier(joined);
    return joined;
}

QList<PhotoLibraryScanEntry> BurstPhotoReviewModel::analysisWindow(const QList<PhotoLibraryScanEntry>& batch,
                                                                   const QList<PhotoLibraryScanEntry>& current,
                                                                   int overlap)
{
    QSet<QString> inBatch;
    for (const PhotoLibraryScanEntry& entry : batch)
        inBatch.insert(entry.id);
    // Marks positions instead of appending photos, because the neighbourhoods of adjacent batch
    // photos overlap and each photo may appear only once. Batch photos no longer in current add
    // nothing.
    QList<bool> take(current.size(), false);
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (!inBatch.contains(current[i].id))
            continue;
        // Both ends are clamped to the list. With an overlap of 30, a batch at positions 500 to
        // 999 of 2000 yields 470 to 1029, while one at 0 to 499 yields 0 to 529.
        const qsizetype from = std::max<qsizetype>(0, i - overlap);
        const qsizetype to = std::min<qsizetype>(current.size() - 1, i + overlap);
        for (qsizetype j = from; j <= to; ++j)
            take[j] = true;
    }
    QList<PhotoLibraryScanEntry> window;
    for (qsizetype i = 0; i < current.size(); ++i)
        if (take[i])
            window.append(current[i]);
    return window;
}

PhotoLibraryReviewScan::Plan BurstPhotoReviewModel::plan(BurstDiscoveryMode mode)
{
    PhotoLibraryReviewScan::Plan plan;
    plan.task = task(mode);
    plan.batchSize = kWindowSize;
    plan.analyse = [mode](const QList<PhotoLibraryScanEntry>& batch, const QList<PhotoLibraryScanEntry>& current,
                          const CancellationToken& token) -> std::any {
        QStringList ids;
        for (const PhotoLibraryScanEntry& entry : analysisWindow(batch, current, kOverlap))
            ids.append(entry.id);
        const QList<PhotoQualityInput> inputs = PhotoLibraryAssetLoader::shared().qualityInputs(ids, token);
        // Checked before the readable count is judged, so that a load cut short by a cancel is not
        // taken for a batch of unreadable photos.
        token.throwIfCancelled();
        PhotoLibraryReviewScan::requireReadableBatch(ids, inputs.size());
        // Grouping scores every member, which is the heavy part: it stays on this worker.
        return PhotoQualityAnalysisService().burstGroups(inputs, mode, kMaximumInterval);
    };
    plan.merge = [mode](PhotoLibraryScanProgressStore& store, const std::any& findings,
                        const PhotoLibrary& library) -> std::any {
        const PhotoLibraryScanTask scanTask = task(mode);
        const QList<BurstPhotoGroup> window = std::any_cast<QList<BurstPhotoGroup>>(findings);
        QStringList ids;
        for (const BurstPhotoGroup& group : window)
            for (const PhotoQualityCandidate& candidate : group.candidates)
                ids.append(candidate.assetID);
        // Photos can disappear between analysis and merge, so the window's members are checked
        // against the library again before anything is stored.
        const QSet<QString> existing = PhotoLibraryReviewScan::existingIDs(library, ids);
        const QList<BurstPhotoGroup> present = PhotoLibraryStoredResults::burstGroupsWithout(
            window, [&](const QString& id) { return !existing.contains(id); });
        const QList<BurstPhotoGroup> merged =
            merge(store.result<BurstPhotoGroup>(scanTask).value_or(QList<BurstPhotoGroup>()), present);
        store.saveResult(merged, scanTask);
        return merged;
    };
    return plan;
}

std::function<std::any(PhotoLibraryScanTask)> BurstPhotoReviewModel::resultReader() const
{
    return [](PhotoLibraryScanTask task) -> std::any {
        PhotoLibraryScanProgressStore store;
        // Held until the return, so that the read and the possible save below form one step for
        // everyone who takes this lock.
        const auto lock = PhotoLibraryStoredResults::exclusive();
        const QList<BurstPhotoGroup> saved = store.result<BurstPhotoGroup>(task).value_or(QList<BurstPhotoGroup>());
        // Results saved before overlapping groups were joined are joined now.
        const QList<BurstPhotoGroup> joined = joinSharedMembers(saved);
        // Writes only if joining or sorting altered the list, so an ordinary read leaves the store
        // as it was.
        if (joined != saved)
            store.saveResult(joined, task);
        return joined;
    };
}

void BurstPhotoReviewModel::showResult(const std::any& result)
{
    // The cast needs exactly this list type and throws otherwise; plan().merge and resultReader()
    // must keep returning it.
    m_groups = std::any_cast<QList<BurstPhotoGroup>>(result);
}

void BurstPhotoReviewModel::clearResult()
{
    m_groups.clear();
}

void BurstPhotoReviewModel::removeFromList(const QSet<QString>& ids)
{
    m_groups =
        PhotoLibraryStoredResults::burstGroupsWithout(m_groups, [&](const QString& id) { return ids.contains(id); });
}
