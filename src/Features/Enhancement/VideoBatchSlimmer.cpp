#include "Features/Enhancement/VideoBatchSlimmer.h"

#include "Core/Services/ProcessingError.h"
#include "Platform/Media/MediaProbe.h"

namespace VideoBatchSlimmer {

const QStringList& allowedExtensions()
{
    static const QStringList extensions{QStringLiteral("mp4"), QStringLiteral("mov"),  QStringLiteral("m4v"),
                                        QStringLiteral("ts"),  QStringLiteral("m2ts"), QStringLiteral("mts")};
    return extensions;
}

QStringList filteredURLs(const QStringList& candidates, const QStringList& excluding)
{
    return BatchLaneRunner::filteredPaths(candidates, excluding, allowedExtensions());
}

QList<ItemResult> run(const QStringList& inputs, int laneCount, const Process& process,
                      const ItemProgress& onItemProgress, const CancellationToken& cancel)
{
    const BatchLaneRunner::Process step = [&process](const QString& input, const ProgressSink& sink,
                                                     const CancellationToken& token) {
        return BatchLaneRunner::Outcome{process(input, sink, token), false};
    };
    return BatchLaneRunner::run(inputs, laneCount, step, onItemProgress, cancel);
}

Summary summary(const QList<ItemResult>& results)
{
    Summary total;
    for (const ItemResult& result : results) {
        if (result.isSucceeded()) {
            ++total.successCount;
            total.totalInputSize += result.inputSize;
            total.totalOutputSize += result.outputSize;
        } else {
            ++total.failedCount;
        }
    }
    return total;
}

QString performExport(const QString& path, VideoSlimmingQuality quality, bool isMuted,
                      const std::function<FileExportService()>& exporter, const std::function<void(double)>& onProgress,
                      const CancellationToken& cancel)
{
    cancel.throwIfCancelled();
    const std::optional<MediaProbe> probe = MediaProbe::read(path);
    if (!probe || !probe->hasFiniteDuration())
        throw ProcessingError::unreadableFile(path);
    VideoSlimmingService service(exporter ? exporter() : FileExportService::live());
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

} // namespace VideoBatchSlimmer
