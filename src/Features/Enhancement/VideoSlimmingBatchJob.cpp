/*
 * Runs one slimming batch away from the GUI thread and brings its progress and results back as
 * signals. The constructor packs the settings into a job for VideoBatchSlimmer::run and starts it
 * at once. When the run returns, complete() records the outputs, announces the results and
 * schedules the object's deletion. Callers must therefore not keep a plain pointer to the job
 * beyond finished().
 */
#include "Features/Enhancement/VideoSlimmingBatchJob.h"

#include "Core/Services/FutureDelivery.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/ReviewRequestService.h"
#include "Platform/Media/MediaProbe.h"

#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

VideoSlimmingBatchJob::VideoSlimmingBatchJob(Settings settings, std::function<FileExportService()> exporter,
                                             HistoryContext* history)
    : m_history(history)
{
    // The reports go through a guarded pointer because they are sent from the lanes, which do not
    // own the job.
    QPointer<VideoSlimmingBatchJob> self(this);
    const auto report = [self](const QString& input, double fraction) {
        // Queued to the GUI thread; dropped if the job is gone.
        QMetaObject::invokeMethod(
            self.data(),
            [self, input, fraction] {
                if (self)
                    emit self->itemProgress(input, fraction);
            },
            Qt::QueuedConnection);
    };
    // Everything the lanes need is copied into the closure, and performExport is static, so they
    // do not touch the job's members from their threads.
    const VideoBatchSlimmer::Process process = [quality = settings.quality, muted = settings.isMuted,
                                                   exporter](const QString& input,
                                                             const VideoBatchSlimmer::ProgressSink& sink,
                                                             const CancellationToken& cancel) {
        return performExport(input, quality, muted, exporter, sink.report, cancel);
    };
    // VideoBatchSlimmer::run returns only when every input has its result, so it is started on a
    // pool thread to keep the GUI thread free.
    deliverResult(QtConcurrent::run([settings, process, report, cancel = m_cancel] {
                      return VideoBatchSlimmer::run(settings.inputs, settings.laneCount, process, report, cancel);
                  }),
                  this, [this](const QList<VideoBatchSlimmer::ItemResult>& results) { complete(results); });
}

// The batch still ends through complete(): items that finished before the cancel keep their
// outputs and are recorded, and finished() is emitted with one result per input.
void VideoSlimmingBatchJob::cancel()
{
    m_cancel.cancel();
}

// Returns the slimmed file whatever its size; the comparison with the original belongs to
// VideoBatchSlimmer::performExport. `exporter` must be set, as it is called without a test.
QString VideoSlimmingBatchJob::performExport(const QString& path, VideoSlimmingQuality quality, bool isMuted,
                                             const std::function<FileExportService()>& exporter,
                                             const std::function<void(double)>& onProgress,
                                             const CancellationToken& cancel)
{
    // Checked before the probe, so a cancelled item does not open its movie.
    cancel.throwIfCancelled();
    const std::optional<MediaProbe> probe = MediaProbe::read(path);
    if (!probe || !probe->hasFiniteDuration())
        throw ProcessingError::unreadableFile(path);
    // Must outlive the registration below, whose callback refers to it; the order of declaration
    // ensures that.
    VideoSlimmingService service(exporter());
    // The batch's cancel reaches this item's export at its next packet.
    const CancellationToken::Registration registration = cancel.onCancel([&service] { service.cancelExport(); });
    VideoSlimmingOptions options;
    options.quality = quality;
    options.aspectRatio = VideoSlimmingAspectRatio::Original;
    options.isMuted = isMuted;
    options.start = 0;
    options.duration = probe->durationSeconds;
    return service.exportVideo(path, options, onProgress);
}

// Failed and cancelled items have no output and are left out of the history: three inputs with one
// failure give two recorded paths. With no outputs or no history, nothing is written, but the
// signal is still sent.
void VideoSlimmingBatchJob::complete(const QList<VideoBatchSlimmer::ItemResult>& results)
{
    QStringList outputs;
    for (const auto& result : results)
        if (result.output)
            outputs << *result.output;
    if (!outputs.isEmpty() && m_history) {
        try {
            // The record comes first, so a throw here also skips the review count.
            ProcessingHistoryStore(*m_history).record(outputs, QStringLiteral("video-slimming"));
            ReviewRequestService::shared().recordSuccessfulProcessing();
        } catch (const std::exception&) {
            // The rows and the summary still show the batch; only the review count waits.
        }
    }
    emit finished(results);
    // Deferred because this method is still running on the object, and listeners to finished() may
    // be further up the stack.
    deleteLater();
}
