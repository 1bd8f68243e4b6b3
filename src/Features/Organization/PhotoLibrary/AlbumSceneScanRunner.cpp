/*
 * Scans the photo library for one cleanup scene in windows and saves progress and hits after each
 * one. start() launches run() on a pool thread; run() reads a window, commits it through the scan
 * registry and posts deliver() and finally end() back to the runner's thread, where the displayed
 * state changes. A generation number lets those two ignore posts from a superseded run, and a
 * registry token does the same for saves. Progress and hits are stored together under one lock, so
 * the next pass, or a later scan, continues from what was stored.
 */
#include "Features/Organization/PhotoLibrary/AlbumSceneScanRunner.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryReviewScan.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanRegistry.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryStoredResults.h"
#include "Core/Services/SettingsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <mutex>

namespace {

// The hits whose photos the library still has: a window read just before a deletion must not
// bring the deleted photos back into the saved result.
QList<AlbumSceneAsset> sceneRunnerExisting(const PhotoLibrary& library, QList<AlbumSceneAsset> hits)
{
    if (hits.isEmpty())
        return hits;
    // One lookup for the whole window: ids the library doesn't return are missing from the set
    // below, and their hits are removed.
    QStringList ids;
    for (const AlbumSceneAsset& hit : hits)
        ids.append(hit.id);
    QSet<QString> existing;
    for (const PhotoAsset& asset : library.fetchAssets(ids))
        existing.insert(asset.localIdentifier);
    hits.removeIf([&](const AlbumSceneAsset& hit) { return !existing.contains(hit.id); });
    return hits;
}

QString sceneRunnerUnreadableText()
{
    return AppLocalization::string(QStringLiteral("album-cleanup.library-unreadable"));
}

} // namespace

AlbumSceneScanRunner::AlbumSceneScanRunner(AlbumSceneFilter scene, std::shared_ptr<PhotoLibrary> library,
                                           SettingsStore* settings, QObject* parent)
    : QObject(parent), m_scene(scene), m_library(std::move(library)), m_settings(settings),
      m_loader(std::make_unique<PhotoLibraryAssetLoader>(m_library))
{
}

AlbumSceneScanRunner::~AlbumSceneScanRunner()
{
    // Workers use this object and its loader, so they are cancelled and waited for before any
    // member is destroyed.
    m_token.cancel();
    waitForWorker();
    // A nonzero token means end() has not run. Its queued call dies with this object, so the task
    // is released here instead.
    if (m_registryToken != 0)
        PhotoLibraryScanRegistry::shared().finish(task(), m_registryToken);
}

AlbumSceneScanRunner& AlbumSceneScanRunner::shared(AlbumSceneFilter scene)
{
    // Made on first use on the GUI thread, never destroyed before the program ends.
    static std::array<AlbumSceneScanRunner*, AlbumSceneFilters::allCases.size()> runners{};
    // A reference into the array, so the assignment below fills the slot that later calls for the
    // same scene find.
    AlbumSceneScanRunner*& runner = runners.at(std::size_t(AlbumSceneFilters::index(scene)));
    if (!runner) {
        runner = new AlbumSceneScanRunner(scene);
        // Quitting stops a scan at its next photo instead of waiting for its window to end;
        // what the finished windows found is saved already.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, runner, &AlbumSceneScanRunner::pause);
    }
    return *runner;
}

PhotoLibraryScanTask AlbumSceneScanRunner::task() const
{
    return PhotoLibraryScanTask(PhotoLibraryScanTasks::firstSceneIndex + AlbumSceneFilters::index(m_scene));
}

// Blocks the calling thread until each listed run has returned; a run ends early only if its token
// was cancelled first.
void AlbumSceneScanRunner::waitForWorker()
{
    // A rescan leaves the cancelled run to end by itself: wait for every run still going.
    for (QFuture<void>& worker : m_workers)
        worker.waitForFinished();
    m_workers.clear();
}

QList<AlbumSceneAsset> AlbumSceneScanRunner::merge(const QList<AlbumSceneAsset>& found,
                                                   const QList<AlbumSceneAsset>& batch)
{
    // Found items keep their places. Found [A, B] with batch [B2, C] gives [A, B2, C].
    QList<AlbumSceneAsset> merged = found;
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < merged.size(); ++i)
        position.insert(merged[i].id, i);
    for (const AlbumSceneAsset& item : batch) {
        const auto it = position.constFind(item.id);
        if (it != position.cend()) {
            merged[*it] = item;
        } else {
            // Recording the new position also covers an id repeated within the batch: the later
            // item overwrites the earlier one instead of being appended twice.
            position.insert(item.id, merged.size());
            merged.append(item);
        }
    }
    return merged;
}

QList<AlbumSceneAsset> AlbumSceneScanRunner::displayOrder(QList<AlbumSceneAsset> assets)
{
    // Two undated items compare as equal, which keeps the ordering consistent and leaves them in
    // input order. Input [undated, 3 May, 5 May] becomes [5 May, 3 May, undated].
    std::stable_sort(assets.begin(), assets.end(), [](const AlbumSceneAsset& a, const AlbumSceneAsset& b) {
        if (!a.creationDate || !b.creationDate)
            return a.creationDate.has_value() && !b.creationDate.has_value();
        return *a.creationDate > *b.creationDate;
    });
    return assets;
}

// Returns everything by value and leaves the displayed members alone, because it is meant to run
// off the GUI thread.
AlbumSceneScanRunner::Saved AlbumSceneScanRunner::readSaved() const
{
    const std::shared_ptr<PhotoLibrary> lib = m_library ? m_library : PhotoLibrary::shared();
    PhotoLibraryScanProgressStore store(m_settings ? *m_settings : SettingsStore::shared());
    Saved saved;
    saved.libraryReadable = PhotoAuthorizationStatuses::grantsAccess(lib->authorizationStatus());
    const QList<PhotoLibraryScanEntry> current = m_loader->sceneEntries(m_scene);
    // Photos deleted or removed since the scan leave the saved result for good.
    PhotoLibraryStoredResults::dropUnresolved(store, task(), *lib);
    // Read after the unresolved photos are dropped, so the progress reflects that cleanup.
    const std::optional<PhotoLibraryScanProgress> stored = store.storedProgress(task());
    // An empty batch recalculates stored progress against the current entries without marking more
    // as scanned. With nothing stored, the total is the current entry count and nothing is done
    // yet.
    saved.progress = stored ? PhotoLibraryScanProgress::afterBatch(stored, current, {})
                            : PhotoLibraryScanProgress{current.size(), 0, std::nullopt, std::nullopt, std::nullopt};
    // A saved screenshot may have grown older than 30 days since it was found.
    saved.assets = displayOrder(
        AlbumSceneFilters::filter(m_scene, store.result<AlbumSceneAsset>(task()).value_or(QList<AlbumSceneAsset>()),
                                  QDateTime::currentDateTimeUtc()));
    return saved;
}

void AlbumSceneScanRunner::start()
{
    if (m_scanning)
        return;
    m_scanning = true;
    m_hasRun = true;
    m_failure.reset();
    // From here on, posts still queued by an earlier run no longer match and are ignored.
    const quint64 generation = ++m_generation;
    // The previous token may have been cancelled by pause() or rescan(), and reusing it would stop
    // this run at its first check.
    m_token = CancellationToken();
    m_registryToken = PhotoLibraryScanRegistry::shared().begin(task());
    // Until the first window: the saved state as it stands.
    emit updated();
    // Only finished runs are dropped; a cancelled one still winding down must stay listed so that
    // waitForWorker() can wait for it.
    m_workers.removeIf([](const QFuture<void>& worker) { return worker.isFinished(); });
    // The tokens are captured by value here, so a later rescan that replaces the members doesn't
    // change what this run holds.
    m_workers.append(QtConcurrent::run(
        [this, generation, runToken = m_registryToken, token = m_token] { run(generation, runToken, token); }));
}

// Only signals the worker. The scanning flag stays set until end() arrives, and until then start()
// does nothing.
void AlbumSceneScanRunner::pause()
{
    m_token.cancel();
}

void AlbumSceneScanRunner::rescan()
{
    m_token.cancel();
    PhotoLibraryScanRegistry::shared().cancel(task());
    {
        // After this no window of the cancelled run can be saved (the registry refuses it).
        const auto lock = PhotoLibraryStoredResults::exclusive();
        PhotoLibraryScanProgressStore(m_settings ? *m_settings : SettingsStore::shared()).reset(task());
    }
    m_assets.clear();
    m_progress = {};
    // start() returns at once while this is set, and the cancelled run's end() will no longer
    // match the generation to clear it.
    m_scanning = false;
    start();
}

void AlbumSceneScanRunner::forget(const QSet<QString>& ids)
{
    // Remembered before the list is trimmed, because deliver() filters later windows through this
    // set.
    m_forgotten.unite(ids);
    const qsizetype removed = m_assets.removeIf([&](const AlbumSceneAsset& a) { return ids.contains(a.id); });
    if (removed > 0)
        emit updated();
}

QList<AlbumSceneAsset> AlbumSceneScanRunner::withoutForgotten(QList<AlbumSceneAsset> assets) const
{
    assets.removeIf([&](const AlbumSceneAsset& a) { return m_forgotten.contains(a.id); });
    return assets;
}

// Runs on the worker thread and doesn't write the displayed members; results travel back as queued
// calls.
void AlbumSceneScanRunner::run(quint64 generation, quint64 runToken, CancellationToken token)
{
    const std::shared_ptr<PhotoLibrary> lib = m_library ? m_library : PhotoLibrary::shared();
    PhotoLibraryScanProgressStore store(m_settings ? *m_settings : SettingsStore::shared());
    PhotoLibraryScanRegistry& registry = PhotoLibraryScanRegistry::shared();
    const PhotoLibraryScanTask scanTask = task();
    std::optional<QString> failure;
    while (!token.isCancelled()) {
        // A library folder that went away (or access withdrawn) reads as empty: stop with the
        // saved state untouched rather than record an empty library as scanned.
        if (!PhotoAuthorizationStatuses::grantsAccess(lib->authorizationStatus())) {
            failure = sceneRunnerUnreadableText();
            break;
        }
        // Entries and stored progress are read again on each pass, so the pending list follows
        // both the last commit and changes in the library.
        const QList<PhotoLibraryScanEntry> current = m_loader->sceneEntries(m_scene);
        const std::optional<PhotoLibraryScanProgress> stored = store.storedProgress(scanTask);
        const QList<PhotoLibraryScanEntry> pending = PhotoLibraryScanProgress::pendingPhotos(stored, current);
        const QList<PhotoLibraryScanEntry> batch = pending.mid(0, kWindowSize);
        QList<AlbumSceneAsset> hits;
        // With nothing pending, no assets are read, but the pass still saves progress and delivers
        // the stored hits once.
        if (!batch.isEmpty())
            hits = m_loader->sceneAssets(m_scene, PhotoLibraryReviewScan::entryIDs(batch), token);
        // A window cut short is dropped; continuing reads it again.
        if (token.isCancelled())
            break;
        // Access is checked again because it may have gone while the window was read, and missing
        // hits would then be recorded as scanned photos.
        if (!PhotoAuthorizationStatuses::grantsAccess(lib->authorizationStatus())) {
            failure = sceneRunnerUnreadableText();
            break;
        }
        const PhotoLibraryScanProgress progress = PhotoLibraryScanProgress::afterBatch(stored, current, batch);
        QList<AlbumSceneAsset> merged;
        const bool saved = registry.commit(scanTask, runToken, [&] {
            // Held from reading the stored hits to writing them back, so another holder of this
            // lock cannot change them in between. Progress is saved in the same step: without its
            // hits, it would make later scans skip those photos.
            const auto lock = PhotoLibraryStoredResults::exclusive();
            hits = sceneRunnerExisting(*lib, hits);
            merged = merge(store.result<AlbumSceneAsset>(scanTask).value_or(QList<AlbumSceneAsset>()), hits);
            store.save(progress, scanTask);
            store.saveResult(merged, scanTask);
        });
        // Superseded by a rescan: the newer run owns the task now.
        if (!saved)
            return;
        // Storage keeps the full merged list; only the shown copy is checked against the scene
        // again, as a screenshot can pass the age limit during a scan.
        QList<AlbumSceneAsset> shown =
            displayOrder(AlbumSceneFilters::filter(m_scene, merged, QDateTime::currentDateTimeUtc()));
        QMetaObject::invokeMethod(
            this, [this, generation, progress, shown] { deliver(generation, progress, shown); }, Qt::QueuedConnection);
        // The batch was everything pending. With 1200 entries the windows are 500, 500 and 200,
        // and the third stops here.
        if (pending.size() <= batch.size())
            break;
    }
    // Reached after completion, pause or lost access; only the last sets a failure text.
    QMetaObject::invokeMethod(
        this, [this, generation, failure] { end(generation, failure); }, Qt::QueuedConnection);
}

void AlbumSceneScanRunner::deliver(quint64 generation, const PhotoLibraryScanProgress& progress,
                                   const QList<AlbumSceneAsset>& assets)
{
    if (generation != m_generation)
        return;
    m_progress = progress;
    // The window may have been read before forget() was called, so deleted items are filtered out
    // again here.
    m_assets = withoutForgotten(assets);
    emit updated();
}

void AlbumSceneScanRunner::end(quint64 generation, const std::optional<QString>& failure)
{
    if (generation != m_generation)
        return;
    PhotoLibraryScanRegistry::shared().finish(task(), m_registryToken);
    // Zero tells the destructor that there is no registration left to finish.
    m_registryToken = 0;
    m_scanning = false;
    m_failure = failure;
    emit updated();
}
