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

namespace VideoSlimmingQualities {

QString rawValue(VideoSlimmingQuality quality)
{
    switch (quality) {
    case VideoSlimmingQuality::Compact:
        return QStringLiteral("compact");
    case VideoSlimmingQuality::Standard:
        return QStringLiteral("standard");
    case VideoSlimmingQuality::High:
        return QStringLiteral("high");
    }
    return {};
}

std::optional<VideoSlimmingQuality> fromRawValue(QStringView raw)
{
    for (VideoSlimmingQuality quality : allCases())
        if (rawValue(quality) == raw)
            return quality;
    return std::nullopt;
}

const QList<VideoSlimmingQuality>& allCases()
{
    static const QList<VideoSlimmingQuality> cases{VideoSlimmingQuality::Compact, VideoSlimmingQuality::Standard,
                                                   VideoSlimmingQuality::High};
    return cases;
}

QSize box(VideoSlimmingQuality quality)
{
    switch (quality) {
    case VideoSlimmingQuality::Compact:
        return QSize(640, 480);
    case VideoSlimmingQuality::Standard:
        return QSize(960, 540);
    case VideoSlimmingQuality::High:
        break;
    }
    return {};
}

int constantRateFactor(VideoSlimmingQuality quality)
{
    switch (quality) {
    case VideoSlimmingQuality::Compact:
        return 28;
    case VideoSlimmingQuality::Standard:
        return 26;
    case VideoSlimmingQuality::High:
        break;
    }
    return 20;
}

} // namespace VideoSlimmingQualities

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
        return 0.5625;
    case VideoSlimmingAspectRatio::Landscape:
        return 16.0 / 9.0;
    }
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
    m_cancel.throwIfCancelled();
    if (!MediaRefusal::takes(path, VideoBatchSlimmer::allowedExtensions()))
        throw MediaRefusal::containerNotTaken(path, VideoBatchSlimmer::allowedExtensions());
    const std::optional<MediaProbe> probe = MediaProbe::read(path);
    if (probe && !probe->hasVideo())
        throw MediaRefusal::noVideo(path);
    if (!probe || !probe->hasFiniteDuration())
        throw ProcessingError::unreadableFile(path);
    // One millisecond of slack past the end: a duration read back from another tool may
    // round up. NaN fails every comparison.
    const bool rangeValid = options.start >= 0 && options.duration > 0
                            && options.start + options.duration <= probe->durationSeconds + 0.001;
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

    if (m_cancel.isCancelled() || FileOperations::renameNoReplace(request.outputPath, finalPath) != 0) {
        const bool cancelled = m_cancel.isCancelled();
        QFile::remove(request.outputPath);
        if (cancelled)
            throw OperationCancelled();
        throw ProcessingError::unableToWrite();
    }
    if (onProgress)
        onProgress(1.0);
    return finalPath;
}
