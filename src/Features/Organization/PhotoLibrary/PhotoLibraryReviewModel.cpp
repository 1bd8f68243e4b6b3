/*
 * Holds the state behind the photo library's review screens and moves it forward: restoring saved
 * results, following running scans, keeping the selection, and deleting after confirmation. Slow
 * work goes through runWork, which hands a result or a caught exception back to a callback; the
 * callback updates m_review and calls changed(). Generation counters let a late callback notice
 * that newer state has replaced what it was started for. Scans are shared per task rather than
 * owned by the model, so their signals are filtered by the current task. Selection and delete
 * targets are held to the ids in listedIDs(), so a new result must be shown before the selection
 * is pruned.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryReviewModel.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryActions.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryLookups.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryStoredResults.h"
#include "Platform/PhotoLibrary/PhotoLibraryWatch.h"

#include "Core/Services/ToolRun.h"

#include <QEventLoop>

#include <exception>

namespace {

const QString kPhotoDeletionToolID = QStringLiteral("photo-library");

// The saved state of one task as the library stands now.
struct RestoredReview {
    qint64 totalCount = 0;
    PhotoLibraryScanProgress progress;
    // Whatever resultReader()'s function returned for the task; this code passes it on to
    // showResult() without looking inside.
    std::any shown;
};

// What one deletion did: the photos that were there to delete, and their size beforehand.
struct ReviewDeletion {
    QSet<QString> deleted;
    qint64 bytes = 0;
};

// What a piece of the model's work ended with: its result, or the failure it threw (kept as
// itself, so each caller tells the failures apart as it always has).
template <typename Result>
struct ReviewAttempt {
    Result result{};
    // Null when the work returned normally; otherwise result is just its default value and must
    // not be used.
    std::exception_ptr failure;
};

// Rethrows in the caller, so a failure from the background work can be sorted by exception type
// with ordinary catch clauses.
template <typename Result>
Result reviewResultOf(const ReviewAttempt<Result>& attempt)
{
    if (attempt.failure)
        std::rethrow_exception(attempt.failure);
    return attempt.result;
}

} // namespace

PhotoLibraryReviewModel::PhotoLibraryReviewModel(QObject* parent) : ToolStateModel(parent)
{
    m_review.authorization = PhotoLibrary::shared()->authorizationStatus();
    // Photos that come or go while the screen is open change its count and its "new photos"
    // state; a running scan reports its own batches.
    connect(new PhotoLibraryWatch(this), &PhotoLibraryWatch::changed, this, [this] {
        // The generation is zero until a first restore, batch or rescan, so library changes before
        // then start no reading. A deletion is left out because its own callback updates the list.
        if (m_restoreGeneration > 0 && m_review.hasAccess() && !m_review.isScanning && !m_review.isDeleting)
            restore();
    });
}

PhotoLibraryReviewModel::~PhotoLibraryReviewModel() = default;

// Work runs away from the model's thread, so it should capture what it needs by value and leave
// members alone; apply is the place to touch m_review. Exceptions from work travel to apply inside
// the attempt.
template <typename Result, typename Apply>
void PhotoLibraryReviewModel::runWork(std::function<Result()> work, Apply apply)
{
    // Nothing is written or recorded: the run only carries the work off the GUI thread.
    ++m_pendingWork;
    ToolRun::start(
        this, ToolEnvironment{}, {},
        [work = std::move(work)](const ToolRun::Context&) {
            ReviewAttempt<Result> attempt;
            try {
                attempt.result = work();
            } catch (...) {
                attempt.failure = std::current_exception();
            }
            return attempt;
        },
        [this, apply = std::move(apply)](ToolRun::Outcome<ReviewAttempt<Result>> outcome) {
            // Counted off before apply, which may start more work: after a deletion the count can
            // go from 1 to 0 and back to 1 when the remaining selection is measured.
            --m_pendingWork;
            if (outcome.result)
                apply(*outcome.result);
        });
}

// Blocks the caller but keeps handling events, because the count only falls in callbacks delivered
// through them. Work started by those callbacks is waited for too, and other events can change the
// model meanwhile.
void PhotoLibraryReviewModel::waitForWork()
{
    QEventLoop loop;
    while (m_pendingWork > 0)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

// Each call adds connections and removes none, so a task followed twice would have its batches
// handled twice. The task is captured so the handlers can tell whose signal arrived.
void PhotoLibraryReviewModel::followScans(const QList<PhotoLibraryScanTask>& tasks)
{
    m_scanTasks = tasks;
    for (PhotoLibraryScanTask task : tasks) {
        PhotoLibraryReviewScan& scan = PhotoLibraryReviewScan::shared(task);
        connect(&scan, &PhotoLibraryReviewScan::batchMerged, this, [this, task] { onBatchMerged(task); });
        connect(&scan, &PhotoLibraryReviewScan::finished, this, [this, task] { onScanFinished(task); });
    }
}

// Access may have been granted or withdrawn since construction, so it is read again before
// deciding whether to restore.
void PhotoLibraryReviewModel::appear()
{
    m_review.authorization = PhotoLibrary::shared()->authorizationStatus();
    switchTask();
}

void PhotoLibraryReviewModel::switchTask()
{
    // A shared scan can keep running while another task is on screen, so the flag comes from the
    // newly current task's scan instead of being carried over.
    m_review.isScanning = PhotoLibraryReviewScan::shared(currentTask()).isRunning();
    changed();
    if (m_review.hasAccess())
        restore();
}

void PhotoLibraryReviewModel::restore()
{
    // If restores 1 and 2 are both under way and 1 ends last, its callback finds 1 != 2 and drops
    // its outdated result.
    const quint64 generation = ++m_restoreGeneration;
    const PhotoLibraryScanTask task = currentTask();
    // Fetched here, before the work leaves this thread; the background part then calls only the
    // returned function, not the model.
    const std::function<std::any(PhotoLibraryScanTask)> reader = resultReader();
    runWork<RestoredReview>(
        [task, reader] {
            PhotoLibraryScanProgressStore store;
            const std::shared_ptr<PhotoLibrary> library = PhotoLibrary::shared();
            const QList<PhotoLibraryScanEntry> current = PhotoLibraryAssetLoader::shared().imageEntries();
            // Photos that vanished since the scan saw them leave the saved result.
            PhotoLibraryStoredResults::dropUnresolved(store, task, *library);
            RestoredReview restored;
            restored.totalCount = current.size();
            const std::optional<PhotoLibraryScanProgress> stored = store.storedProgress(task);
            // Saved progress is brought up to the present entries with an empty batch. With
            // nothing saved, a library of 500 images starts at a total of 500 and 0 done.
            restored.progress = stored ? PhotoLibraryScanProgress::afterBatch(stored, current, {})
                                       : PhotoLibraryScanProgress{current.size(), 0, std::nullopt, std::nullopt};
            restored.shown = reader(task);
            return restored;
        },
        [this, generation, task](const ReviewAttempt<RestoredReview>& attempt) {
            // A newer restore, a mode switch or a merged batch has the newer word.
            if (generation != m_restoreGeneration || task != currentTask())
                return;
            RestoredReview restored;
            try {
                restored = reviewResultOf(attempt);
            } catch (const std::exception& error) {
                // The count, progress and list from before stay in place when reading fails; only
                // the error is added.
                m_review.error = ProcessingError::unableToWrite();
                m_review.errorDetail = QString::fromUtf8(error.what());
                changed();
                return;
            }
            m_review.currentTotalCount = restored.totalCount;
            m_review.scanProgress = restored.progress;
            showResult(restored.shown);
            pruneSelection();
            changed();
        });
}

// Null for a task that is not on screen, which makes the signal handlers ignore scans running in
// the background.
const PhotoLibraryReviewScan* PhotoLibraryReviewModel::ownScan(PhotoLibraryScanTask task) const
{
    return task == currentTask() ? &PhotoLibraryReviewScan::shared(task) : nullptr;
}

void PhotoLibraryReviewModel::onBatchMerged(PhotoLibraryScanTask task)
{
    const PhotoLibraryReviewScan* scan = ownScan(task);
    if (!scan)
        return;
    ++m_restoreGeneration; // a restore read before this batch is older than it
    // Progress and result are each optional; a missing one leaves the value already displayed.
    if (scan->lastProgress()) {
        m_review.scanProgress = *scan->lastProgress();
        m_review.currentTotalCount = scan->lastProgress()->totalCount;
    }
    if (scan->lastShown().has_value()) {
        showResult(scan->lastShown());
        pruneSelection();
    }
    changed();
}

void PhotoLibraryReviewModel::onScanFinished(PhotoLibraryScanTask task)
{
    const PhotoLibraryReviewScan* scan = ownScan(task);
    if (!scan)
        return;
    // Asked again instead of assumed false: if the scan is running once more when this signal is
    // handled, the screen stays in its scanning state and didScan is not set.
    m_review.isScanning = scan->isRunning();
    if (m_review.isScanning)
        return changed();
    m_review.didScan = true;
    if (const auto& failure = scan->lastFailure()) {
        m_review.error = failure->error;
        m_review.errorDetail = failure->detail;
    }
    changed();
}

void PhotoLibraryReviewModel::requestAccess()
{
    PhotoLibraryLookups::access(PhotoLibrary::shared(), this, [this](PhotoAuthorizationStatus status) {
        m_review.authorization = status;
        changed();
        if (m_review.hasAccess())
            restore();
    });
}

// Doubles as the pause button: while the current task's scan runs, a call cancels it instead of
// starting another.
void PhotoLibraryReviewModel::startOrResume()
{
    if (!m_review.hasAccess())
        return;
    PhotoLibraryReviewScan& scan = PhotoLibraryReviewScan::shared(currentTask());
    if (scan.isRunning())
        return pause();
    scan.start(scanPlan());
    m_review.isScanning = true;
    changed();
}

// isScanning is left alone here; onScanFinished() updates it when the scan reports its end.
void PhotoLibraryReviewModel::pause()
{
    PhotoLibraryReviewScan::shared(currentTask()).cancel();
}

void PhotoLibraryReviewModel::rescan()
{
    if (!m_review.hasAccess())
        return;
    // Makes any restore still being read outdated, so it cannot bring the cleared result back.
    ++m_restoreGeneration;
    m_review.selectedIDs.clear();
    clearResult();
    m_review.scanProgress = PhotoLibraryScanProgress{m_review.currentTotalCount, 0, std::nullopt, std::nullopt};
    PhotoLibraryReviewScan::shared(currentTask()).restart(scanPlan());
    m_review.isScanning = true;
    // With the selection now empty this sets its size to zero at once and outdates any measurement
    // still running.
    measureSelection();
    changed();
}

void PhotoLibraryReviewModel::toggle(const QString& id)
{
    QSet<QString> selection = m_review.selectedIDs;
    // remove() returns true when the id was selected, so only an unselected id is inserted.
    if (!selection.remove(id))
        selection.insert(id);
    setSelection(selection);
}

// Ids that are not listed are dropped silently: with a and b listed, asking for b and c selects b.
// An unchanged outcome neither measures nor notifies.
void PhotoLibraryReviewModel::setSelection(const QSet<QString>& ids)
{
    const QSet<QString> listed = listedIDs();
    QSet<QString> selection;
    for (const QString& id : ids)
        if (listed.contains(id))
            selection.insert(id);
    if (selection == m_review.selectedIDs)
        return;
    m_review.selectedIDs = selection;
    measureSelection();
    changed();
}

void PhotoLibraryReviewModel::clearSelection()
{
    setSelection({});
}

// Does not call changed(); callers do so after their other updates. Comparing sizes is enough,
// since ids are only ever removed here.
void PhotoLibraryReviewModel::pruneSelection()
{
    const QSet<QString> listed = listedIDs();
    const qsizetype before = m_review.selectedIDs.size();
    m_review.selectedIDs.removeIf([&](const QString& id) { return !listed.contains(id); });
    if (m_review.selectedIDs.size() != before)
        measureSelection();
}

void PhotoLibraryReviewModel::measureSelection()
{
    // Raised even for an empty selection, so an older measurement cannot overwrite the zero set
    // below.
    const quint64 generation = ++m_selectionGeneration;
    const QSet<QString> ids = m_review.selectedIDs;
    if (ids.isEmpty()) {
        m_review.selectedBytes = 0;
        m_review.isMeasuringSelection = false;
        return;
    }
    // Until the callback runs, selectedBytes still holds the earlier selection's size; this flag
    // tells the two apart.
    m_review.isMeasuringSelection = true;
    runWork<qint64>([ids] { return PhotoLibraryAssetLoader::shared().byteCount(ids); },
                    [this, generation, ids](const ReviewAttempt<qint64>& attempt) {
                        // A measurement of an earlier selection says nothing about this one.
                        if (generation != m_selectionGeneration || ids != m_review.selectedIDs)
                            return;
                        m_review.selectedBytes = reviewResultOf(attempt);
                        m_review.isMeasuringSelection = false;
                        changed();
                    });
}

// Deletes nothing: it stores the listed part of the target, which then waits for confirmDelete()
// or cancelDelete(). A target with no listed ids is ignored.
void PhotoLibraryReviewModel::requestDelete(const PhotoLibraryDeleteTarget& target)
{
    if (m_review.isDeleting)
        return;
    const QSet<QString> listed = listedIDs();
    PhotoLibraryDeleteTarget shown = target;
    shown.ids.removeIf([&](const QString& id) { return !listed.contains(id); });
    if (shown.ids.isEmpty())
        return;
    m_review.deleteTarget = shown;
    // Unset means the size is not known yet, as distinct from a size of zero.
    m_review.deleteTargetBytes.reset();
    measureTarget();
    changed();
}

void PhotoLibraryReviewModel::measureTarget()
{
    const quint64 generation = ++m_targetGeneration;
    const QSet<QString> ids = m_review.deleteTarget->ids;
    // A target equal to the whole selection reuses its size, but only once measured; before that
    // selectedBytes belongs to an earlier selection.
    if (ids == m_review.selectedIDs && !m_review.isMeasuringSelection) {
        m_review.deleteTargetBytes = m_review.selectedBytes;
        return;
    }
    runWork<qint64>([ids] { return PhotoLibraryAssetLoader::shared().byteCount(ids); },
                    [this, generation, ids](const ReviewAttempt<qint64>& attempt) {
                        if (generation != m_targetGeneration || !m_review.deleteTarget
                            || m_review.deleteTarget->ids != ids)
                            return;
                        m_review.deleteTargetBytes = reviewResultOf(attempt);
                        changed();
                    });
}

void PhotoLibraryReviewModel::cancelDelete()
{
    if (!m_review.deleteTarget)
        return;
    ++m_targetGeneration;
    m_review.deleteTarget.reset();
    m_review.deleteTargetBytes.reset();
    changed();
}

void PhotoLibraryReviewModel::confirmDelete()
{
    if (!m_review.deleteTarget || m_review.isDeleting)
        return;
    // Copied before the target is reset, because both the work and its callback still need the
    // ids.
    const QSet<QString> ids = m_review.deleteTarget->ids;
    ++m_targetGeneration;
    m_review.deleteTarget.reset();
    m_review.deleteTargetBytes.reset();
    // Holds off new delete requests, a second confirmation and restores triggered by library
    // changes until the callback clears it.
    m_review.isDeleting = true;
    changed();
    runWork<ReviewDeletion>(
        [ids] {
            // Measured right before the deletion, so the banner's size is that of these photos.
            ReviewDeletion deletion;
            deletion.bytes = PhotoLibraryAssetLoader::shared().byteCount(ids);
            deletion.deleted = PhotoLibraryActions::deleteAssetsAndWait(ids, kPhotoDeletionToolID);
            return deletion;
        },
        [this, ids](const ReviewAttempt<ReviewDeletion>& attempt) {
            m_review.isDeleting = false;
            ReviewDeletion deletion;
            // The specific types are caught ahead of std::exception so that each keeps its own
            // error or message. Every failure returns early, leaving list and selection as they
            // were.
            try {
                deletion = reviewResultOf(attempt);
            } catch (const ProcessingError& error) {
                m_review.error = error;
                m_review.errorDetail.clear();
                return changed();
            } catch (const PhotoLibraryError& error) {
                m_review.error = ProcessingError::unableToWrite();
                m_review.errorDetail = error.message();
                return changed();
            } catch (const std::exception& error) {
                m_review.error = ProcessingError::unableToWrite();
                m_review.errorDetail = QString::fromUtf8(error.what());
                return changed();
            }
            // The photos asked for leave the list: deleted now, or already gone from the library.
            removeFromList(ids);
            m_review.selectedIDs.subtract(ids);
            pruneSelection();
            // pruneSelection() measures only when it drops something itself, so the ids subtracted
            // above need this call.
            measureSelection();
            // Only what really went is reported.
            if (!deletion.deleted.isEmpty()) {
                // If 5 photos were asked for and 2 had already gone, all 5 leave the list but the
                // count reported is 3.
                m_review.lastDeletedCount = int(deletion.deleted.size());
                m_review.lastDeletedBytes = deletion.bytes;
                m_review.showSafeDeleteBanner = true;
            }
            changed();
        });
}

// One selected photo is enough to make this a deselect: with a selected it removes a, and with
// none selected it adds everything in others. Selections in other groups are kept.
void PhotoLibraryReviewModel::toggleGroup(const QSet<QString>& selectedInGroup, const QStringList& others)
{
    QSet<QString> selection = m_review.selectedIDs;
    if (selectedInGroup.isEmpty()) {
        for (const QString& id : others)
            selection.insert(id);
    } else {
        selection.subtract(selectedInGroup);
    }
    setSelection(selection);
}

void PhotoLibraryReviewModel::dismissBanner()
{
    m_review.showSafeDeleteBanner = false;
    changed();
}

void PhotoLibraryReviewModel::dismissError()
{
    if (!m_review.error)
        return;
    m_review.error.reset();
    m_review.errorDetail.clear();
    changed();
}
