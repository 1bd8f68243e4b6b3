/*
 * Holds the state of a scene cleanup screen and joins three sources that change it: the scan
 * runner, the saved scan and the user's selection. appear decides whether the figures come from a
 * running scan through adoptRunner or from a saved one through restoreSaved, and a runner that has
 * run takes precedence over a pending restore. Selection changes go through selectionChanged,
 * which also keeps the measured size in step. Deletion works on a copy of the selection and then
 * updates both this list and the runner's.
 */
#include "Features/Organization/PhotoLibrary/AlbumSceneCleanupModel.h"

#include "Features/Organization/PhotoLibrary/AlbumSceneScanRunner.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewJobs.h"

#include <utility>

// The filter picks the shared runner only when none is passed in. A shared runner is not created
// for this model, so a scan can already be under way when the model connects to it.
AlbumSceneCleanupModel::AlbumSceneCleanupModel(AlbumSceneFilter filter, AlbumSceneScanRunner* runner,
                                               std::shared_ptr<PhotoLibrary> library, SettingsStore* settings,
                                               QObject* parent)
    : PhotoSelectionReviewModel(std::move(library), settings, parent),
      m_runner(runner ? runner : &AlbumSceneScanRunner::shared(filter))
{
    m_state.filter = filter;
    m_state.authorization = this->library()->authorizationStatus();
    connect(m_runner, &AlbumSceneScanRunner::updated, this, &AlbumSceneCleanupModel::adoptRunner);
}

// A running scan reports through adoptRunner and a deletion corrects the list itself, so neither
// is disturbed by a re-read.
void AlbumSceneCleanupModel::libraryChanged()
{
    // Photos that come or go while the screen is open change its count and "new photos" state.
    if (m_appeared && m_state.hasAccess() && !m_runner->isScanning() && !m_state.isDeleting)
        restoreSaved(false);
}

void AlbumSceneCleanupModel::appear()
{
    m_appeared = true;
    // A scan left running by an earlier visit is picked up as it stands.
    if (m_runner->isScanning()) {
        adoptRunner();
        return;
    }
    restoreSaved(true);
}

void AlbumSceneCleanupModel::restoreSaved(bool showRestoring)
{
    // The reading function captures the runner alone and leaves the model's state untouched; that
    // state is changed only in the second function, which receives the result.
    readLibrary(
        m_state.isRestoring, showRestoring, [runner = m_runner.data()] { return runner->readSaved(); },
        [this](const AlbumSceneScanRunner::Saved& saved) {
            // A scan started meanwhile reports for itself.
            if (!m_runner->isScanning()) {
                m_state.currentTotalCount = saved.progress.totalCount;
                m_state.scanProgress = saved.progress;
                m_state.assets = saved.assets;
                // A saved scan counts as done once every item was processed: 300 of 300 sets the
                // flag, 120 of 300 leaves it as it was. 0 of 0 also passes, which is why
                // accessAnswered has to reset the flag.
                if (saved.progress.processedCount >= saved.progress.totalCount)
                    m_state.didScan = true;
            }
            emit changed();
        });
}

void AlbumSceneCleanupModel::adoptRunner()
{
    // The previous value must be taken before the next line overwrites it, because the end of a
    // scan is recognised below by the change from scanning to idle.
    const bool wasScanning = m_state.isScanning;
    m_state.isScanning = m_runner->isScanning();
    if (m_runner->hasRun()) {
        // A restore still reading would only bring older figures.
        supersedeReads();
        m_state.isRestoring = false;
        // A scan that has just started may still report 0 of 0. The figures already on screen then
        // stay until real ones arrive; once the runner is idle its figures are taken even if they
        // are zero.
        if (m_runner->progress().totalCount > 0 || m_runner->progress().processedCount > 0 || !m_state.isScanning) {
            m_state.scanProgress = m_runner->progress();
            m_state.currentTotalCount = m_runner->progress().totalCount;
        }
        m_state.assets = m_runner->assets();
    }
    if (wasScanning && !m_state.isScanning)
        m_state.didScan = true;
    m_state.scanFailure = m_runner->failure();
    emit changed();
}

void AlbumSceneCleanupModel::accessAnswered()
{
    // What was read without access was an empty library: read the saved scan against the
    // library now visible, so the header offers the start, not "done".
    if (m_state.hasAccess()) {
        m_state.didScan = false;
        appear();
    }
}

void AlbumSceneCleanupModel::startOrResume()
{
    if (!m_state.hasAccess())
        return;
    if (m_runner->isScanning()) {
        m_runner->pause();
        return;
    }
    m_runner->start();
}

void AlbumSceneCleanupModel::pause()
{
    m_runner->pause();
}

void AlbumSceneCleanupModel::rescan()
{
    if (!m_state.hasAccess())
        return;
    // With the selection emptied first, selectionChanged takes its empty branch, which resets the
    // estimated size and starts no measurement.
    m_state.selectedIDs.clear();
    m_state.assets.clear();
    m_state.scanProgress = {};
    selectionChanged();
    m_runner->rescan();
}

void AlbumSceneCleanupModel::selectAll()
{
    QSet<QString> all;
    for (const AlbumSceneAsset& asset : std::as_const(m_state.assets))
        all.insert(asset.id);
    m_state.selectedIDs = all;
    selectionChanged();
}

void AlbumSceneCleanupModel::setSelection(const QSet<QString>& ids)
{
    // Writing back an equal set ends here and so does not start another measurement.
    if (ids == m_state.selectedIDs)
        return;
    m_state.selectedIDs = ids;
    selectionChanged();
}

// Listeners hear of the new selection at once, and a second time when its size is known. Before
// the first appear no measurement is started.
void AlbumSceneCleanupModel::selectionChanged()
{
    emit changed();
    if (!m_appeared)
        return;
    if (m_state.selectedIDs.isEmpty()) {
        m_state.estimatedBytes = 0;
        emit changed();
        return;
    }
    // Only the measurement of the selection as it still stands is kept: an older one that ends
    // last would otherwise show (and confirm) the size of photos no longer selected.
    PhotoReviewJobs::measure(
        m_state.selectedIDs, this,
        [this](const QSet<QString>& ids, qint64 bytes) {
            // If A is selected and then A and B, a late result for A alone does not equal the
            // current set and is dropped.
            if (ids != m_state.selectedIDs)
                return;
            m_state.estimatedBytes = bytes;
            emit changed();
        },
        injectedLibrary());
}

void AlbumSceneCleanupModel::openPreview(const QString& id)
{
    m_state.previewingItem = PhotoLibraryPreviewItem{id, {id}};
    emit changed();
}

void AlbumSceneCleanupModel::closePreview()
{
    m_state.previewingItem.reset();
    emit changed();
}

void AlbumSceneCleanupModel::askToDelete()
{
    if (m_state.selectedIDs.isEmpty() || m_state.isDeleting)
        return;
    m_state.showingDeleteConfirmation = true;
    emit changed();
}

void AlbumSceneCleanupModel::cancelDelete()
{
    m_state.showingDeleteConfirmation = false;
    emit changed();
}

void AlbumSceneCleanupModel::deleteSelected()
{
    m_state.showingDeleteConfirmation = false;
    // The question was closed just above, so listeners must be told even when nothing is deleted.
    if (m_state.selectedIDs.isEmpty() || m_state.isDeleting) {
        emit changed();
        return;
    }
    // Ids, count and size are copied now because the selection and its estimate can change before
    // the callback runs. The list and the banner then describe what was actually handed over for
    // deletion.
    const QSet<QString> ids = m_state.selectedIDs;
    const int count = int(ids.size());
    const qint64 bytes = m_state.estimatedBytes;
    deletePhotos(ids, QString::fromLatin1(kToolID), [this, ids, count, bytes] {
        m_state.assets.removeIf([&](const AlbumSceneAsset& asset) { return ids.contains(asset.id); });
        // The runner keeps its own list, and adoptRunner copies it over this one. Without telling
        // the runner, its next update could bring the deleted items back.
        m_runner->forget(ids);
        m_state.lastDeletedCount = count;
        m_state.lastDeletedBytes = bytes;
        m_state.showSafeDeleteBanner = true;
        selectionChanged();
    });
}

void AlbumSceneCleanupModel::dismissBanner()
{
    m_state.showSafeDeleteBanner = false;
    emit changed();
}
