#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanEntry.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgress.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanTask.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <algorithm>
#include <any>
#include <functional>
#include <optional>

// One resumable review scan of the library, process-wide per scan task, so a scan goes on
// (and keeps saving) after its screen is closed and a reopened screen picks it up. The whole
// loop runs on a worker thread: each pass lists the library, takes the next batch of photos
// not processed yet, analyses it, and, while the run is still the task's current one, merges
// the findings into the saved result and saves the progress in one step. The GUI thread only
// hears about each merged batch and the end of the run.
class PhotoLibraryReviewScan : public QObject {
    Q_OBJECT
public:
    // What one kind of review does with a batch. Both functions run on the worker thread.
    struct Plan {
        PhotoLibraryScanTask task = PhotoLibraryScanTask::blurryPhotos;
        qsizetype batchSize = 50;
        // Analyses a batch (taken from `current`, the library newest first). Throws
        // OperationCancelled to stop quietly, anything else to end the run with an error.
        std::function<std::any(const QList<PhotoLibraryScanEntry>& batch, const QList<PhotoLibraryScanEntry>& current,
                               const CancellationToken& token)>
            analyse;
        // Merges findings into the saved result and returns what the screen shows. Runs under
        // the saved-results lock; `library` tells which photos still exist, so a photo deleted
        // while its batch was analysed is not saved again.
        std::function<std::any(PhotoLibraryScanProgressStore& store, const std::any& findings,
                               const PhotoLibrary& library)>
            merge;
        // Optional: turns a merged result into what the screen shows, after the saved-results
        // lock is released (work too long to hold it for, such as regrouping).
        std::function<std::any(const std::any& merged)> present;
    };

    // How the last run ended.
    struct Failure {
        ProcessingError error = ProcessingError::unableToWrite();
        QString detail; // the underlying error's own message, when it was not a ProcessingError
    };

    static PhotoLibraryReviewScan& shared(PhotoLibraryScanTask task);

    // The photos among `ids` the library still has (for a plan's merge).
    static QSet<QString> existingIDs(const PhotoLibrary& library, const QStringList& ids);
    // The photos of a batch's entries, in their order (for a plan's analysis).
    static QStringList entryIDs(const QList<PhotoLibraryScanEntry>& entries);

    // `existing` and `batch` as one list with one item per photo (`idOf`, a member or a function),
    // the batch's winning, ordered by `less`.
    template <typename T, typename IdOf, typename Less>
    static QList<T> mergedByID(const QList<T>& existing, const QList<T>& batch, IdOf idOf, Less less)
    {
        QHash<QString, T> byID;
        for (const T& item : existing)
            byID.insert(std::invoke(idOf, item), item);
        for (const T& item : batch)
            byID.insert(std::invoke(idOf, item), item);
        QList<T> merged = byID.values();
        std::sort(merged.begin(), merged.end(), less);
        return merged;
    }

    // A plan's merge of a batch's findings of single photos: those whose photo (`idOf`) the
    // library no longer has are dropped, the rest go into the findings saved under `task` by
    // `merge`, and the result is saved and returned. A batch read just before a deletion must
    // not bring the deleted photos back.
    template <typename T, typename IdOf, typename Merge>
    static QList<T> mergeExisting(PhotoLibraryScanProgressStore& store, PhotoLibraryScanTask task, QList<T> batch,
                                  const PhotoLibrary& library, IdOf idOf, Merge merge)
    {
        QStringList ids;
        for (const T& item : batch)
            ids.append(std::invoke(idOf, item));
        const QSet<QString> existing = existingIDs(library, ids);
        batch.removeIf([&](const T& item) { return !existing.contains(std::invoke(idOf, item)); });
        const QList<T> merged = merge(store.result<T>(task).value_or(QList<T>()), batch);
        store.saveResult(merged, task);
        return merged;
    }

    // A batch in which no photo of several that exist could be read at all says the library
    // cannot be read now (its folder went away or lost its permissions), not that each photo
    // is damaged: throws ProcessingError::mediaNotAvailable, so the batch is not counted and a
    // later run takes it again. A few unreadable photos alone are skipped, as damaged files.
    static void requireReadableBatch(const QStringList& ids, qsizetype readCount);
    static constexpr qsizetype kUnreadableBatchMinimum = 5;

    PhotoLibraryScanTask task() const { return m_task; }
    bool isRunning() const { return m_running; }
    // The progress saved by the last merged batch of this process, if any.
    const std::optional<PhotoLibraryScanProgress>& lastProgress() const { return m_progress; }
    // What the last merged batch shows (empty before the first).
    const std::any& lastShown() const { return m_shown; }
    // Counts merged batches, so a reader can tell a newer result from an older one.
    quint64 batchCount() const { return m_batches; }
    const std::optional<Failure>& lastFailure() const { return m_failure; }

    // Starts a run unless one is running.
    void start(Plan plan);
    // Stops the running run: it saves nothing more, and the scan counts as stopped at once.
    void cancel();
    // Stops the running run, forgets the saved progress and result, and starts from nothing.
    void restart(Plan plan);

    // Waits until the worker of the latest run has returned (tests, shutdown).
    void waitForWorker();

signals:
    void batchMerged();
    void finished();

private:
    explicit PhotoLibraryReviewScan(PhotoLibraryScanTask task);

    void run(const Plan& plan, const CancellationToken& token, quint64 runToken, quint64 generation);

    PhotoLibraryScanTask m_task;
    bool m_running = false;
    quint64 m_generation = 0;
    quint64 m_batches = 0;
    CancellationToken m_token;
    std::optional<PhotoLibraryScanProgress> m_progress;
    std::any m_shown;
    std::optional<Failure> m_failure;
    QList<QFuture<void>> m_workers;
};
