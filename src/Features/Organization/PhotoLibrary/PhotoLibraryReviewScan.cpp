/*
 * Runs the resumable photo scans: one long-lived object per task hands a plan to a worker, which
 * loops through listing, analysing, merging and saving until nothing is pending or the run is
 * stopped. Two guards keep a stale run out: the registry's run token decides on the worker whether
 * a batch may still be saved, and the generation number decides on delivery whether a posted
 * update may still change the members. The worker itself works on copies and posts its changes to
 * the members. Progress is read back from the store on each pass, so a new run goes on after the
 * last saved batch.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryReviewScan.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanRegistry.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryStoredResults.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <memory>

PhotoLibraryReviewScan::PhotoLibraryReviewScan(PhotoLibraryScanTask task) : m_task(task) {}

// The first call creates the scans of every task in the calling thread, and queued updates are
// delivered there, so that thread needs an event loop. The task's value is the array index.
PhotoLibraryReviewScan& PhotoLibraryReviewScan::shared(PhotoLibraryScanTask task)
{
    // Never destroyed: a worker may still post to its scan while the program ends.
    static auto* scans = [] {
        auto* all = new std::array<PhotoLibraryReviewScan*, PhotoLibraryScanTasks::count>();
        for (int i = 0; i < PhotoLibraryScanTasks::count; ++i)
            (*all)[std::size_t(i)] = new PhotoLibraryReviewScan(PhotoLibraryScanTask(i));
        // A scan outlives its screen, not the program: quitting stops every scan at its next
        // check, so the thread pool's wait at exit is short. What was saved stays saved.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [all] {
                for (PhotoLibraryReviewScan* scan : *all)
                    scan->cancel();
            });
        return all;
    }();
    return *(*scans)[std::size_t(task)];
}

QSet<QString> PhotoLibraryReviewScan::existingIDs(const PhotoLibrary& library, const QStringList& ids)
{
    QSet<QString> existing;
    if (ids.isEmpty())
        return existing;
    for (const PhotoAsset& asset : library.fetchAssets(ids))
        existing.insert(asset.localIdentifier);
    return existing;
}

QStringList PhotoLibraryReviewScan::entryIDs(const QList<PhotoLibraryScanEntry>& entries)
{
    QStringList ids;
    ids.reserve(entries.size());
    for (const PhotoLibraryScanEntry& entry : entries)
        ids.append(entry.id);
    return ids;
}

// Ten ids with none read throw only if at least 5 of them still exist, so a batch whose photos
// were mostly deleted meanwhile passes. Four ids, or a single readable photo, never throw.
void PhotoLibraryReviewScan::requireReadableBatch(const QStringList& ids, qsizetype readCount)
{
    if (readCount > 0 || ids.size() < kUnreadableBatchMinimum)
        return;
    if (existingIDs(*PhotoLibrary::shared(), ids).size() >= kUnreadableBatchMinimum)
        throw ProcessingError::mediaNotAvailable();
}

void PhotoLibraryReviewScan::start(Plan plan)
{
    if (m_running)
        return;
    m_running = true;
    m_failure.reset();
    // Raised before the worker starts, so updates still queued from an earlier run no longer match
    // and are dropped.
    const quint64 generation = ++m_generation;
    m_token = CancellationToken();
    const quint64 runToken = PhotoLibraryScanRegistry::shared().begin(m_task);
    // A cancelled worker may still be winding down when the next run starts, so the list can hold
    // more than one future.
    m_workers.removeIf([](const QFuture<void>& worker) { return worker.isFinished(); });
    m_workers.append(QtConcurrent::run([this, plan = std::move(plan), token = m_token, runToken, generation] {
        run(plan, token, runToken, generation);
    }));
}

void PhotoLibraryReviewScan::cancel()
{
    m_token.cancel();
    // Under the registry's lock: a batch being saved finishes first, none is saved after.
    PhotoLibraryScanRegistry::shared().cancel(m_task);
    if (!m_running)
        return;
    m_running = false;
    // The worker still posts its own end later; the raised generation discards it, so one run does
    // not emit finished() twice.
    ++m_generation;
    emit finished();
}

void PhotoLibraryReviewScan::restart(Plan plan)
{
    // Must come before the reset, or the old run could save a batch into the store just emptied.
    cancel();
    PhotoLibraryScanProgressStore store;
    {
        const auto lock = PhotoLibraryStoredResults::exclusive();
        store.reset(m_task);
    }
    m_progress.reset();
    m_shown.reset();
    start(std::move(plan));
}

// Blocks the caller. Updates the workers posted are still queued afterwards and take effect only
// when the event loop runs.
void PhotoLibraryReviewScan::waitForWorker()
{
    for (QFuture<void>& worker : m_workers)
        worker.waitForFinished();
    m_workers.clear();
}

void PhotoLibraryReviewScan::run(const Plan& plan, const CancellationToken& token, quint64 runToken, quint64 generation)
{
    PhotoLibraryScanRegistry& registry = PhotoLibraryScanRegistry::shared();
    PhotoLibraryScanProgressStore store;
    const PhotoLibraryAssetLoader& loader = PhotoLibraryAssetLoader::shared();
    const auto post = [this, generation](std::function<void()> apply) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, apply = std::move(apply)] {
                if (generation == m_generation)
                    apply();
            },
            Qt::QueuedConnection);
    };

    std::optional<Failure> failure;
    try {
        while (!token.isCancelled()) {
            const std::shared_ptr<PhotoLibrary> library = PhotoLibrary::shared();
            const QList<PhotoLibraryScanEntry> current = loader.imageEntries();
            const std::optional<PhotoLibraryScanProgress> stored = store.storedProgress(plan.task);
            const QList<PhotoLibraryScanEntry> pending = PhotoLibraryScanProgress::pendingPhotos(stored, current);
            if (pending.isEmpty()) {
                // Nothing left: the saved progress still records the library as it is now.
                const PhotoLibraryScanProgress done = PhotoLibraryScanProgress::afterBatch(stored, current, {});
                if (registry.commit(plan.task, runToken, [&] { store.save(done, plan.task); }))
                    post([this, done] {
                        m_progress = done;
                        emit batchMerged();
                    });
                break;
            }
            // With 120 photos pending and a batch size of 50, the passes take 50, 50 and 20, and a
            // fourth finds nothing pending and ends the run.
            const QList<PhotoLibraryScanEntry> batch = pending.mid(0, plan.batchSize);
            const std::any findings = plan.analyse(batch, current, token);
            if (token.isCancelled())
                break; // the batch is dropped whole; a resumed scan takes it again
            PhotoLibraryScanProgress progress;
            std::any shown;
            // The merge comes before the progress: if it throws, the batch is not recorded as
            // processed and stays pending for a later run.
            const bool saved = registry.commit(plan.task, runToken, [&] {
                const auto lock = PhotoLibraryStoredResults::exclusive();
                shown = plan.merge(store, findings, *library);
                progress = PhotoLibraryScanProgress::afterBatch(stored, current, batch);
                store.save(progress, plan.task);
            });
            if (!saved)
                break;
            if (plan.present)
                shown = plan.present(shown);
            post([this, progress, shown] {
                m_progress = progress;
                m_shown = shown;
                ++m_batches;
                emit batchMerged();
            });
        }
    } catch (const OperationCancelled&) {
    } catch (const ProcessingError& error) {
        failure = Failure{error, {}};
    } catch (const PhotoLibraryError& error) {
        failure = Failure{ProcessingError::unableToWrite(), error.message()};
    } catch (const std::exception& error) {
        failure = Failure{ProcessingError::unableToWrite(), QString::fromUtf8(error.what())};
    }
    registry.finish(plan.task, runToken);
    // Posted after the batches and delivered in order, so finished() follows the last
    // batchMerged(). Until then isRunning() stays true.
    post([this, failure] {
        m_running = false;
        m_failure = failure;
        emit finished();
    });
}
