/*
 * Supplies the blurry-photo parts of the shared review model: how a batch is scored, how its
 * findings join the stored ones, and how the result is read back and paged. plan() and
 * resultReader() return functions that capture no model, so they work on storage and shared
 * services alone. Results cross between them and the model as std::any holding a list of
 * PhotoQualityCandidate, and showResult() unpacks that same type.
 */
#include "Features/Organization/PhotoLibrary/BlurPhotoReviewModel.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryStoredResults.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityAnalysisService.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

BlurPhotoReviewModel::BlurPhotoReviewModel(QObject* parent) : PhotoLibraryReviewModel(parent)
{
    followScans({PhotoLibraryScanTask::blurryPhotos});
}

int BlurPhotoReviewModel::nextPageCount() const
{
    // Negative when the page limit exceeds the list. With 130 candidates and a limit of 60, 70 are
    // hidden and this returns 60; after one more page it returns 10, then 0.
    const qsizetype hidden = m_candidates.size() - m_visibleCandidateCount;
    return hidden > 0 ? int(std::min<qsizetype>(hidden, kPageSize)) : 0;
}

void BlurPhotoReviewModel::loadMore()
{
    if (nextPageCount() == 0)
        return;
    // Grows by a full page even if fewer remain; shownCount() caps it at the list size.
    m_visibleCandidateCount += kPageSize;
    changed();
}

void BlurPhotoReviewModel::selectAll()
{
    setSelection(listedIDs());
}

QSet<QString> BlurPhotoReviewModel::listedIDs() const
{
    QSet<QString> ids;
    for (const PhotoQualityCandidate& candidate : m_candidates)
        ids.insert(candidate.assetID);
    return ids;
}

QList<PhotoQualityCandidate> BlurPhotoReviewModel::merge(const QList<PhotoQualityCandidate>& existing,
                                                         const QList<PhotoQualityCandidate>& batch)
{
    // The id breaks ties between equally sharp photos, so their order doesn't depend on which
    // batch found them first.
    return PhotoLibraryReviewScan::mergedByID(existing, batch, &PhotoQualityCandidate::assetID,
                                              [](const PhotoQualityCandidate& a, const PhotoQualityCandidate& b) {
                                                  if (a.score.sharpness != b.score.sharpness)
                                                      return a.score.sharpness < b.score.sharpness;
                                                  return a.assetID < b.assetID;
                                              });
}

PhotoLibraryReviewScan::Plan BlurPhotoReviewModel::plan()
{
    PhotoLibraryReviewScan::Plan plan;
    plan.task = PhotoLibraryScanTask::blurryPhotos;
    plan.batchSize = kBatchSize;
    plan.analyse = [](const QList<PhotoLibraryScanEntry>& batch, const QList<PhotoLibraryScanEntry>&,
                      const CancellationToken& token) -> std::any {
        const QStringList ids = PhotoLibraryReviewScan::entryIDs(batch);
        // Photos without a thumbnail (unreadable, vanished) are left out; the batch still counts.
        const QList<PhotoQualityInput> inputs = PhotoLibraryAssetLoader::shared().qualityInputs(ids, token);
        // Compares the ids requested with the inputs obtained, before any scoring is spent on the
        // batch.
        PhotoLibraryReviewScan::requireReadableBatch(ids, inputs.size());
        // Scoring (the face detector above all) is the heavy part: the photos of a batch are
        // scored side by side, this thread taking its share.
        const PhotoQualityAnalysisService service;
        // Each photo is ranked in a list of its own, which gives one result list per input, in
        // input order. The service is captured by value, so the parallel calls don't share the
        // local one.
        const QList<QList<PhotoQualityCandidate>> scored = QtConcurrent::blockingMapped(
            inputs, [service](const PhotoQualityInput& input) { return service.rankQualityCandidates({input}); });
        QList<PhotoQualityCandidate> candidates;
        for (const QList<PhotoQualityCandidate>& one : scored)
            candidates.append(one);
        // Applies the same rule as resultReader(), so fresh and saved suggestions are chosen
        // alike.
        return PhotoQualityAnalysisService::reviewCandidates(candidates);
    };
    plan.merge = [](PhotoLibraryScanProgressStore& store, const std::any& findings,
                    const PhotoLibrary& library) -> std::any {
        // The cast must name exactly the type that analyse returned; a different one throws
        // std::bad_any_cast.
        return PhotoLibraryReviewScan::mergeExisting(store, PhotoLibraryScanTask::blurryPhotos,
                                                     std::any_cast<QList<PhotoQualityCandidate>>(findings), library,
                                                     &PhotoQualityCandidate::assetID, merge);
    };
    return plan;
}

std::function<std::any(PhotoLibraryScanTask)> BlurPhotoReviewModel::resultReader() const
{
    return [](PhotoLibraryScanTask task) -> std::any {
        PhotoLibraryScanProgressStore store;
        // Covers both the read and the write back, so a batch merged under the same lock cannot be
        // overwritten by an older list.
        const auto lock = PhotoLibraryStoredResults::exclusive();
        const QList<PhotoQualityCandidate> saved =
            store.result<PhotoQualityCandidate>(task).value_or(QList<PhotoQualityCandidate>());
        // Suggestions the current rule no longer makes leave storage too.
        const QList<PhotoQualityCandidate> kept = PhotoQualityAnalysisService::reviewCandidates(saved);
        // Storage is written only when the rule changed the number of suggestions, so an ordinary
        // read leaves it alone.
        if (kept.size() != saved.size())
            store.saveResult(kept, task);
        return kept;
    };
}

void BlurPhotoReviewModel::showResult(const std::any& result)
{
    // The stored any must hold this exact list type, as resultReader() and the plan's functions
    // produce.
    m_candidates = std::any_cast<QList<PhotoQualityCandidate>>(result);
}

void BlurPhotoReviewModel::clearResult()
{
    m_candidates.clear();
}

void BlurPhotoReviewModel::removeFromList(const QSet<QString>& ids)
{
    // Leaves the page limit as it is, so hidden candidates move up into the freed rows.
    m_candidates.removeIf([&](const PhotoQualityCandidate& c) { return ids.contains(c.assetID); });
}
