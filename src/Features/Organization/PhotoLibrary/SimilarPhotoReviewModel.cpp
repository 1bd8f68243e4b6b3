/*
 * Holds the groups of similar photos and turns the user's actions on them into a new selection or
 * a delete request for the base model. A scan follows plan(): each batch becomes candidates, these
 * are merged by id into the saved list, and the whole list is regrouped for display.
 * resultReader() rebuilds groups from the saved list in the same way, and showResult() takes them
 * in. Collapsed groups are tracked by id, apart from the groups themselves.
 */
#include "Features/Organization/PhotoLibrary/SimilarPhotoReviewModel.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryAnalysisService.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryStoredResults.h"

#include "Core/Services/ToolRun.h"

#include <algorithm>

SimilarPhotoReviewModel::SimilarPhotoReviewModel(QObject* parent) : PhotoLibraryReviewModel(parent)
{
    followScans({PhotoLibraryScanTask::similarPhotos});
}

// The pointer leads into m_groups, so it must not be kept once that list is replaced or edited. An
// unknown id gives null.
const SimilarPhotoGroup* SimilarPhotoReviewModel::group(const QString& id) const
{
    for (const SimilarPhotoGroup& group : m_groups)
        if (group.id() == id)
            return &group;
    return nullptr;
}

QSet<QString> SimilarPhotoReviewModel::groupSelection(const SimilarPhotoGroup& group) const
{
    return selectedOf(group.candidates, &PhotoLibraryCandidate::id);
}

void SimilarPhotoReviewModel::toggleCollapsed(const QString& groupID)
{
    // remove() reports whether the id was there, so one call both tests for a collapsed group and
    // opens it.
    if (!m_collapsed.remove(groupID))
        m_collapsed.insert(groupID);
    changed();
}

void SimilarPhotoReviewModel::toggleCollapseAll()
{
    // With 1 of 5 groups collapsed, the first call opens that one and the next collapses all 5.
    if (!m_collapsed.isEmpty()) {
        m_collapsed.clear();
    } else {
        for (const SimilarPhotoGroup& group : m_groups)
            m_collapsed.insert(group.id());
    }
    changed();
}

void SimilarPhotoReviewModel::keepFirst()
{
    QSet<QString> kept;
    for (const SimilarPhotoGroup& group : m_groups)
        if (!group.candidates.isEmpty())
            kept.insert(group.candidates.first().id);
    applyRetainedIDs(kept);
}

void SimilarPhotoReviewModel::selectBestPhotos()
{
    if (m_isAutoSelecting)
        return;
    m_isAutoSelecting = true;
    // The callback compares its own number with the current one and drops an answer that belongs
    // to another run.
    const quint64 generation = ++m_autoSelectGeneration;
    changed();
    // The worker reads this copy, because m_groups may be replaced on the GUI thread while it
    // runs.
    const QList<SimilarPhotoGroup> groups = m_groups;
    // Judging the photos reads and scores each of them: off the GUI thread, nothing recorded.
    ToolRun::start(
        this, ToolEnvironment{}, {},
        [groups](const ToolRun::Context&) {
            return PhotoLibraryAssetLoader::shared().recommendedSimilarPhotoIDs(groups);
        },
        [this, generation](ToolRun::Outcome<QSet<QString>> outcome) {
            if (generation != m_autoSelectGeneration)
                return;
            // Cleared before the selection is applied, since applyRetainedIDs() announces a change
            // and the flag must be down by then.
            m_isAutoSelecting = false;
            // Without an answer every group keeps its first photo.
            if (!outcome.result)
                return keepFirst();
            applyRetainedIDs(*outcome.result);
        });
}

void SimilarPhotoReviewModel::applyRetainedIDs(const QSet<QString>& kept)
{
    // Listed a, b, c with a kept selects b and c; a kept id that is not listed has no effect.
    setSelection(listedIDs().subtract(kept));
    changed();
}

void SimilarPhotoReviewModel::toggleKeepFirst(const QString& groupID)
{
    const SimilarPhotoGroup* found = group(groupID);
    if (!found)
        return;
    QStringList others;
    for (qsizetype i = 1; i < found->candidates.size(); ++i)
        others.append(found->candidates[i].id);
    toggleGroup(groupSelection(*found), others);
}

void SimilarPhotoReviewModel::invertGroup(const QString& groupID)
{
    const SimilarPhotoGroup* found = group(groupID);
    if (!found)
        return;
    // Works on a copy of the full selection, so marks in other groups survive. In a group a, b, c
    // with b marked, a and c end up marked.
    QSet<QString> selection = m_review.selectedIDs;
    for (const PhotoLibraryCandidate& candidate : found->candidates)
        if (!selection.remove(candidate.id))
            selection.insert(candidate.id);
    setSelection(selection);
}

void SimilarPhotoReviewModel::requestGroupDelete(const QString& groupID)
{
    if (const SimilarPhotoGroup* found = group(groupID))
        requestDelete(PhotoLibraryDeleteTarget::group(QStringLiteral("本组"), groupSelection(*found)));
}

SimilarPhotoReviewModel::RetentionReason
SimilarPhotoReviewModel::retentionReason(const SimilarPhotoGroup& group, const PhotoLibraryCandidate& candidate)
{
    // Starting at 0 keeps unmeasured sizes from winning: if no member has a positive size, the
    // first photo gets its own reason and the others fall to recommended.
    qint64 largest = 0;
    for (const PhotoLibraryCandidate& member : group.candidates)
        largest = std::max(largest, member.byteCount);
    // Size is tested before position, so a first photo that is also the largest reports largest,
    // and members tied for the largest size all do.
    if (largest > 0 && candidate.byteCount == largest)
        return RetentionReason::largest;
    if (!group.candidates.isEmpty() && group.candidates.first().id == candidate.id)
        return RetentionReason::first;
    return RetentionReason::recommended;
}

QSet<QString> SimilarPhotoReviewModel::listedIDs() const
{
    QSet<QString> ids;
    for (const SimilarPhotoGroup& group : m_groups)
        for (const PhotoLibraryCandidate& candidate : group.candidates)
            ids.insert(candidate.id);
    return ids;
}

QList<PhotoLibraryCandidate> SimilarPhotoReviewModel::merge(const QList<PhotoLibraryCandidate>& accumulated,
                                                            const QList<PhotoLibraryCandidate>& window)
{
    return PhotoLibraryReviewScan::mergedByID(accumulated, window, &PhotoLibraryCandidate::id,
                                              [](const PhotoLibraryCandidate& a, const PhotoLibraryCandidate& b) {
                                                  // Past this test both dates are present or both are
                                                  // missing, which is why checking a alone is enough
                                                  // before dereferencing b below.
                                                  if (a.creationDate.has_value() != b.creationDate.has_value())
                                                      return a.creationDate.has_value();
                                                  if (a.creationDate && *a.creationDate != *b.creationDate)
                                                      return *a.creationDate > *b.creationDate;
                                                  // The id settles equal dates, so the order does not
                                                  // depend on which window a photo came from.
                                                  return a.id < b.id;
                                              });
}

QList<SimilarPhotoGroup> SimilarPhotoReviewModel::regroup(const QList<PhotoLibraryCandidate>& candidates)
{
    // Takes the full list, because a photo from a new window can belong with one from an earlier
    // window.
    return PhotoLibraryAnalysisService::similarGroups(candidates, kMaximumDistance, kMaximumTimeInterval);
}

PhotoLibraryReviewScan::Plan SimilarPhotoReviewModel::plan()
{
    // The steps hand each other a std::any, and its exact type is the contract. analyse returns a
    // list of candidates and merge and present cast to that type; present returns the groups that
    // showResult() casts to. Changing one side alone makes std::any_cast throw.
    PhotoLibraryReviewScan::Plan plan;
    plan.task = PhotoLibraryScanTask::similarPhotos;
    plan.batchSize = kWindowSize;
    plan.analyse = [](const QList<PhotoLibraryScanEntry>& batch, const QList<PhotoLibraryScanEntry>&,
                      const CancellationToken& token) -> std::any {
        QList<PhotoLibraryCandidate> window =
            PhotoLibraryAssetLoader::shared().similarPhotos(PhotoLibraryReviewScan::entryIDs(batch), token);
        // The loader stops quietly when cancelled; a part of a window is not a window.
        token.throwIfCancelled();
        return window;
    };
    plan.merge = [](PhotoLibraryScanProgressStore& store, const std::any& findings,
                    const PhotoLibrary& library) -> std::any {
        return PhotoLibraryReviewScan::mergeExisting(store, PhotoLibraryScanTask::similarPhotos,
                                                     std::any_cast<QList<PhotoLibraryCandidate>>(findings), library,
                                                     &PhotoLibraryCandidate::id, merge);
    };
    plan.present = [](const std::any& merged) -> std::any {
        return regroup(std::any_cast<QList<PhotoLibraryCandidate>>(merged));
    };
    return plan;
}

std::function<std::any(PhotoLibraryScanTask)> SimilarPhotoReviewModel::resultReader() const
{
    return [](PhotoLibraryScanTask task) -> std::any {
        PhotoLibraryScanProgressStore store;
        QList<PhotoLibraryCandidate> saved;
        {
            // The lock covers just the read; the slower regrouping happens after it is released.
            const auto lock = PhotoLibraryStoredResults::exclusive();
            saved = store.result<PhotoLibraryCandidate>(task).value_or(QList<PhotoLibraryCandidate>());
        }
        return regroup(saved);
    };
}

void SimilarPhotoReviewModel::showResult(const std::any& result)
{
    m_groups = std::any_cast<QList<SimilarPhotoGroup>>(result);
    // Collapsed groups are remembered by id; a regrouped group is a new one, shown open.
    QSet<QString> ids;
    for (const SimilarPhotoGroup& group : m_groups)
        ids.insert(group.id());
    // Drops the ids of groups that are gone, because toggleCollapseAll() takes an entry in this
    // set as a reason to expand.
    m_collapsed.intersect(ids);
}

void SimilarPhotoReviewModel::clearResult()
{
    m_groups.clear();
}

void SimilarPhotoReviewModel::removeFromList(const QSet<QString>& ids)
{
    QList<SimilarPhotoGroup> kept;
    for (SimilarPhotoGroup group : std::as_const(m_groups)) {
        group.candidates.removeIf([&](const PhotoLibraryCandidate& c) { return ids.contains(c.id); });
        // A photo left alone has nothing to be similar to: a group of three that loses one stays
        // as a pair, while a pair that loses one disappears.
        if (group.candidates.size() >= 2)
            kept.append(group);
    }
    m_groups = kept;
}
