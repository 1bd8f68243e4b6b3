/*
 * Runs a batch on a worker thread and brings its progress and results back to the thread the job
 * lives on. The constructor plans the outputs and launches the run; lanes then write fractions
 * into a shared, locked buffer, and flushProgress() empties it into signals. When the run returns,
 * complete() records the outputs, emits finished() and schedules the deletion, so a pointer to the
 * job must not be used after that.
 */
#include "Features/Documents/Scanner/DocumentScanCorrectionJob.h"

#include "Core/Services/FutureDelivery.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/ReviewRequestService.h"
#include "Features/Documents/Scanner/DocumentScanCorrection.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

namespace {
constexpr qint64 scanCorrectionProgressIntervalMs = 100;
}

// The newest fraction of every file since the last delivery, filled by the lanes.
struct DocumentScanCorrectionJob::ProgressBuffer {
    std::mutex lock;
    // Keeps the inputs in the order of their first report, which the hash cannot do.
    QList<QString> order;
    QHash<QString, double> latest;
    // True from the moment a flush is posted until one has emptied the buffer, so at most one is
    // pending however many reports arrive.
    bool deliveryQueued = false;
    QElapsedTimer sinceDelivery;
};

DocumentScanCorrectionJob::DocumentScanCorrectionJob(Settings settings, HistoryContext* history)
    : m_history(history), m_progress(std::make_shared<ProgressBuffer>())
{
    QPointer<DocumentScanCorrectionJob> self(this);
    // Called from the lanes' threads, so it touches only the locked buffer and posts the flush. A
    // later fraction of the same input overwrites the earlier one: 0.1 followed by 0.7 before a
    // flush is delivered as 0.7 alone.
    const auto report = [self, buffer = m_progress](const QString& input, double fraction) {
        std::lock_guard guard(buffer->lock);
        if (!buffer->latest.contains(input))
            buffer->order.append(input);
        buffer->latest.insert(input, fraction);
        if (buffer->deliveryQueued)
            return;
        buffer->deliveryQueued = true;
        // The job lives until the run has returned, so it is there for every report.
        QMetaObject::invokeMethod(self.data(), [self] { if (self) self->flushProgress(); }, Qt::QueuedConnection);
    };
    const QHash<QString, QString> outputs =
        DocumentScanBatchEngine::plannedOutputs(settings.inputs, settings.outputDirectory);
    // The map and the filter are captured by value, so the lanes share no mutable state of the job
    // through this step.
    const BatchLaneRunner::Process process = [outputs, filter = settings.filter](
                                                 const QString& input, const BatchLaneRunner::ProgressSink& sink,
                                                 const CancellationToken& cancel) {
        return DocumentScanCorrection::perform(input, outputs.value(BatchLaneRunner::standardizedPath(input)), filter,
                                               sink.report, cancel);
    };
    deliverResult(QtConcurrent::run([settings, process, report, cancel = m_cancel] {
                      return BatchLaneRunner::run(settings.inputs, settings.laneCount, process, report, cancel);
                  }),
                  this, [this](const QList<DocumentScanBatchEngine::ItemResult>& results) { complete(results); });
}

DocumentScanCorrectionJob::~DocumentScanCorrectionJob() = default;

void DocumentScanCorrectionJob::cancel()
{
    m_cancel.cancel();
}

void DocumentScanCorrectionJob::flushProgress()
{
    QList<QString> order;
    QHash<QString, double> latest;
    {
        std::lock_guard guard(m_progress->lock);
        // The timer is invalid before the first delivery, which therefore goes out at once. Later,
        // a flush 40 ms after the last one waits another 60 ms; deliveryQueued stays true
        // meanwhile, so reports gather without posting more flushes.
        const qint64 elapsed = m_progress->sinceDelivery.isValid() ? m_progress->sinceDelivery.elapsed() : scanCorrectionProgressIntervalMs;
        if (elapsed < scanCorrectionProgressIntervalMs) {
            QTimer::singleShot(scanCorrectionProgressIntervalMs - elapsed, this, &DocumentScanCorrectionJob::flushProgress);
            return;
        }
        m_progress->sinceDelivery.start();
        // Clearing the flag and taking the contents under one lock means a report arriving next
        // finds an empty buffer and posts its own flush. The signals go out after the lock is
        // released, so a slow slot cannot hold up the lanes.
        m_progress->deliveryQueued = false;
        order.swap(m_progress->order);
        latest.swap(m_progress->latest);
    }
    for (const QString& input : std::as_const(order))
        emit itemProgress(input, latest.value(input));
}

void DocumentScanCorrectionJob::complete(const QList<DocumentScanBatchEngine::ItemResult>& results)
{
    QStringList outputs;
    // Repeats of one input share a planned output, which must be recorded just once.
    for (const auto& result : results)
        if (result.output && !outputs.contains(*result.output))
            outputs << *result.output;
    if (!outputs.isEmpty() && m_history) {
        try {
            ProcessingHistoryStore(*m_history).record(outputs, toolID);
            ReviewRequestService::shared().recordSuccessfulProcessing();
        } catch (const std::exception&) {
            // The rows and the summary still show the run; only the review count waits.
        }
    }
    emit finished(results);
    // Deletion waits for the event loop, so slots directly connected to finished() can still use
    // the job.
    deleteLater();
}
