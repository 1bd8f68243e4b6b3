/*
 * Turns one time range of a video into an MP4 that takes its final name only once it is whole. An
 * export passes through a fixed order of checks (cancellation, container, pictures, duration,
 * range) before it encodes to a working file and renames it. The quality and aspect-ratio lookups
 * feed the request with the box, rate factor and crop. cancelExport() and the export share one
 * token, which nothing here resets.
 */
#include "Features/Enhancement/VideoSlimmingService.h"

#include "Core/Services/FileOperations.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Enhancement/VideoBatchSlimmer.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/MediaRefusal.h"
#include "Platform/Media/MediaTranscoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {
// How each quality encodes; High keeps the source's size.
struct QualityEncoding {
    VideoSlimmingQuality quality;
    QSize box;
    int constantRateFactor;
};
const QualityEncoding kEncodings[] = {
    {VideoSlimmingQuality::Compact, QSize(640, 480), 28},
    {VideoSlimmingQuality::Standard, QSize(960, 540), 26},
};
const QualityEncoding kHighEncoding{VideoSlimmingQuality::High, QSize(), 20};

const QualityEncoding& encoding(VideoSlimmingQuality quality)
{
    for (const QualityEncoding& row : kEncodings)
        if (row.quality == quality)
            return row;
    // High has no row in the table and ends up here. A quality added to the enum without a row
    // would also be encoded as High.
    return kHighEncoding;
}
} // namespace

QSize VideoSlimmingQualities::box(VideoSlimmingQuality quality)
{
    return encoding(quality).box;
}

int VideoSlimmingQualities::constantRateFactor(VideoSlimmingQuality quality)
{
    return encoding(quality).constantRateFactor;
}

namespace VideoSlimmingAspectRatios {

const QList<VideoSlimmingAspectRatio>& allCases()
{
    static const QList<VideoSlimmingAspectRatio> cases{
        VideoSlimmingAspectRatio::Original, VideoSlimmingAspectRatio::Square, VideoSlimmingAspectRatio::Portrait,
        VideoSlimmingAspectRatio::Landscape};
    return cases;
}

std::optional<double> targetRatio(VideoSlimmingAspectRatio ratio)
{
    switch (ratio) {
    case VideoSlimmingAspectRatio::Original:
        break;
    case VideoSlimmingAspectRatio::Square:
        return 1.0;
    case VideoSlimmingAspectRatio::Portrait:
        // The same as 9.0 / 16.0.
        return 0.5625;
    case VideoSlimmingAspectRatio::Landscape:
        return 16.0 / 9.0;
    }
    // Original leaves the switch by its break and arrives here, so the request carries no crop
    // ratio.
    return std::nullopt;
}

} // namespace VideoSlimmingAspectRatios

VideoSlimmingService::VideoSlimmingService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

void VideoSlimmingService::cancelExport()
{
    m_cancel.cancel();
}

QString VideoSlimmingService::exportVideo(const QString& path, const VideoSlimmingOptions& options,
                                          const std::function<void(double)>& onProgress)
{
    // Comes before the file is touched, so a service that was already cancelled throws without
    // probing.
    m_cancel.throwIfCancelled();
    if (!MediaRefusal::takes(path, VideoBatchSlimmer::allowedExtensions()))
        throw MediaRefusal::containerNotTaken(path, VideoBatchSlimmer::allowedExtensions());
    const std::optional<MediaProbe> probe = MediaProbe::read(path);
    // A file that was read but holds no pictures gets its own message. A failed probe falls
    // through to the next check, after which the probe can be dereferenced.
    if (probe && !probe->hasVideo())
        throw MediaRefusal::noVideo(path);
    if (!probe || !probe->hasFiniteDuration())
        throw ProcessingError::unreadableFile(path);
    // One millisecond of slack past the end: a duration read back from another tool may
    // round up. NaN fails every comparison.
    const bool rangeValid = options.start >= 0 && options.duration > 0
                            && options.start + options.duration <= probe->durationSeconds + 0.001;
    // With a 10 s source, start 4 and duration 6.0005 end at 10.0005 and pass, while duration
    // 6.002 ends at 10.002 and throws.
    if (!rangeValid)
        throw ProcessingError::invalidVideoRange();

    const QString finalPath = m_exporter.uniqueFilePath(QStringLiteral("video"), QStringLiteral("mp4"));
    const QFileInfo finalInfo(finalPath);
    MediaTranscodeRequest request;
    request.inputPath = path;
    // A hidden working name beside the output: a half-written movie is never mistaken for one.
    request.outputPath = finalInfo.dir().filePath(u'.' + finalInfo.fileName() + QStringLiteral(".part"));
    request.container = MediaTranscodeRequest::Container::Mp4;
    request.start = options.start;
    request.duration = options.duration;
    request.includeVideo = true;
    request.box = VideoSlimmingQualities::box(options.quality);
    request.cropRatio = VideoSlimmingAspectRatios::targetRatio(options.aspectRatio);
    request.crf = VideoSlimmingQualities::constantRateFactor(options.quality);
    request.includeAudio = !options.isMuted;
    request.audioBitRate = 128000;
    MediaTranscoder::run(request, m_cancel, onProgress);

    // The token is tested before the rename, so a cancel that arrives after the last packet still
    // keeps the movie from getting its final name. A nonzero rename result also covers a file that
    // took that name during the encoding.
    if (m_cancel.isCancelled() || FileOperations::renameNoReplace(request.outputPath, finalPath) != 0) {
        // Read once more and kept, so that a cancel during a failed rename is reported as a
        // cancel, and one during the removal below no longer changes which error is thrown.
        const bool cancelled = m_cancel.isCancelled();
        QFile::remove(request.outputPath);
        if (cancelled)
            throw OperationCancelled();
        throw ProcessingError::unableToWrite();
    }
    // Sent only after the rename, so 1.0 means that the file exists under the returned path.
    // Calling an empty std::function would throw, hence the test.
    if (onProgress)
        onProgress(1.0);
    return finalPath;
}
