#include "Features/Enhancement/VideoToGIFService.h"

#include "Core/Services/FileExportService.h"
#include "Core/Services/FileOperations.h"
#include "Core/Services/ProcessingError.h"
#include "Platform/Media/GifWriter.h"
#include "Platform/Media/MediaFile.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/MediaRefusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace GIFQualityPresets {

QString rawValue(GIFQualityPreset preset)
{
    switch (preset) {
    case GIFQualityPreset::Compact:
        return QStringLiteral("小体积 (480px · 10fps)");
    case GIFQualityPreset::Balanced:
        return QStringLiteral("标准推荐 (640px · 15fps)");
    case GIFQualityPreset::High:
        return QStringLiteral("高清流畅 (800px · 20fps)");
    case GIFQualityPreset::Custom:
        break;
    }
    return QStringLiteral("自定义");
}

std::optional<GIFQualityPreset> fromRawValue(QStringView raw)
{
    for (GIFQualityPreset preset : allCases())
        if (rawValue(preset) == raw)
            return preset;
    return std::nullopt;
}

const QList<GIFQualityPreset>& allCases()
{
    static const QList<GIFQualityPreset> cases{GIFQualityPreset::Compact, GIFQualityPreset::Balanced,
                                               GIFQualityPreset::High, GIFQualityPreset::Custom};
    return cases;
}

int defaultFPS(GIFQualityPreset preset)
{
    switch (preset) {
    case GIFQualityPreset::Compact:
        return 10;
    case GIFQualityPreset::High:
        return 20;
    default:
        return 15;
    }
}

int defaultMaxPixel(GIFQualityPreset preset)
{
    switch (preset) {
    case GIFQualityPreset::Compact:
        return 480;
    case GIFQualityPreset::High:
        return 800;
    default:
        return 640;
    }
}

} // namespace GIFQualityPresets

std::optional<int> VideoToGIFOptions::frameCount() const
{
    return GifWriter::frameCount(fps, duration);
}

VideoToGIFOptions VideoToGIFOptions::validated(double sourceDuration) const
{
    if (!std::isfinite(start) || !std::isfinite(duration))
        throw ProcessingError::invalidVideoRange();
    double latestStart = sourceDuration - 0.1;
    if (std::isnan(latestStart))
        latestStart = 0;
    latestStart = std::max(0.0, latestStart);
    VideoToGIFOptions result = *this;
    result.start = std::max(0.0, std::min(start, latestStart));
    // The minimum wins even where the source has less left.
    const double rest = sourceDuration - result.start;
    result.duration = std::max(0.2, std::isnan(rest) ? duration : std::min(duration, rest));
    const std::optional<int> frames = result.frameCount();
    const bool accepted = fps >= 1 && fps <= 30 && maxPixel >= 120 && maxPixel <= 1920 && loopCount >= 0 && frames
                          && *frames >= 1 && *frames <= 600;
    if (!accepted)
        throw ProcessingError::invalidVideoRange();
    return result;
}

GIFExportResult VideoToGIFService::exportGIF(const QString& sourcePath, const VideoToGIFOptions& options,
                                             const std::function<void(double)>& onProgress,
                                             const CancellationToken& cancel) const
{
    if (!MediaRefusal::takes(sourcePath, MediaFile::videoExtensions()))
        throw MediaRefusal::containerNotTaken(sourcePath, MediaFile::videoExtensions());
    const std::optional<MediaProbe> probe = MediaProbe::read(sourcePath);
    if (probe && !probe->hasVideo())
        throw MediaRefusal::noVideo(sourcePath);
    if (!probe || !probe->hasFiniteDuration())
        throw ProcessingError::unreadableFile(sourcePath);
    const VideoToGIFOptions valid = options.validated(probe->durationSeconds);
    const int frames = *valid.frameCount();

    const QDir folder(FileExportService::temporaryRoot());
    const QString name =
        QStringLiteral("gif-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".gif");
    const QString finalPath = folder.filePath(name);
    GifWriteRequest request;
    request.inputPath = sourcePath;
    request.outputPath = folder.filePath(u'.' + name + QStringLiteral(".part"));
    request.start = valid.start;
    request.frameCount = frames;
    request.fps = valid.fps;
    request.maxPixel = valid.maxPixel;
    request.loopCount = valid.loopCount;
    const GifWriteResult written = GifWriter::write(request, cancel, onProgress);
    if (cancel.isCancelled() || FileOperations::renameNoReplace(request.outputPath, finalPath) != 0) {
        QFile::remove(request.outputPath);
        if (cancel.isCancelled())
            throw OperationCancelled();
        throw ProcessingError::unableToWrite();
    }
    GIFExportResult result;
    result.filePath = finalPath;
    result.fileSize = QFileInfo(finalPath).size();
    result.frameCount = written.writtenFrames;
    result.dimensions = written.dimensions;
    result.duration = written.durationSeconds;
    return result;
}
