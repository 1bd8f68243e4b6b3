/*
 * Fits video slimming onto the shared batch runner. File filtering and the lanes are left to
 * BatchLaneRunner, while the video rules live here: the accepted extensions, the totals over a
 * finished batch, and the job for one item. That job probes the movie, exports it whole, and then
 * compares sizes to decide whether the slimmed file or a copy of the original becomes the output.
 */
#include "Features/Enhancement/VideoBatchSlimmer.h"

#include "Core/Services/ProcessingError.h"
#include "Core/Services/SteadyFileReader.h"
#include "Platform/Media/MediaProbe.h"

#include <QFile>
#include <QFileInfo>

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
    // The runner expects an Outcome but this job returns only a path, so `detected` is always
    // false on this route. A job that must report a kept original has to return its own Outcome,
    // as performExport does.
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
            // Sizes are added for successes alone, so both totals cover the same files and their
            // ratio is meaningful.
            total.totalInputSize += result.inputSize;
            total.totalOutputSize += result.outputSize;
        } else {
            ++total.failedCount;
        }
    }
    return total;
}

BatchLaneRunner::Outcome performExport(const QString& path, VideoSlimmingQuality quality, bool isMuted,
                                       const std::function<FileExportService()>& exporter,
                                       const std::function<void(double)>& onProgress, const CancellationToken& cancel)
{
    cancel.throwIfCancelled();
    const std::optional<MediaProbe> probe = MediaProbe::read(path);
    if (!probe || !probe->hasFiniteDuration())
        throw ProcessingError::unreadableFile(path);
    const FileExportService output = exporter ? exporter() : FileExportService::live();
    // Declared before the registration below, so it is destroyed after it: the cancel callback
    // holds a reference to this object.
    VideoSlimmingService service(output);
    // The batch's cancel reaches this item's export at its next packet.
    const CancellationToken::Registration registration = cancel.onCancel([&service] { service.cancelExport(); });
    VideoSlimmingOptions options;
    options.quality = quality;
    options.aspectRatio = VideoSlimmingAspectRatio::Original;
    options.isMuted = isMuted;
    options.start = 0;
    options.duration = probe->durationSeconds;
    const QString slimmed = service.exportVideo(path, options, onProgress);
    const qint64 original = QFileInfo(path).size();
    // Equal sizes count as no gain: 1000 bytes slimmed to 1000 goes on to the copy below. An
    // original size of 0, which QFileInfo also gives for a file that has vanished, leaves nothing
    // to compare with, so the slimmed file stands.
    if (QFileInfo(slimmed).size() < original || original <= 0)
        return {slimmed, false};
    // A copy no smaller than the video is of no use: the original is kept instead, as a copy in
    // the output folder, and the row says so.
    QFile::remove(slimmed);
    // Only the last extension is split off: "trip.day1.mov" gives the base "trip.day1" and the
    // suffix "mov". A name without a suffix is given "mp4".
    const QFileInfo info(path);
    const QString kept = output.uniqueFilePath(info.completeBaseName().replace(u'/', u'-'),
                                               info.suffix().isEmpty() ? QStringLiteral("mp4") : info.suffix());
    SteadyFileReader::copyFile(path, kept, info.fileName(), cancel);
    return {kept, true};
}

} // namespace VideoBatchSlimmer
