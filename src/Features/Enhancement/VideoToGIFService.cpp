/*
 * Exports a clip of a video as a GIF and supplies the numbers behind the presets. The source is
 * checked and probed first, because validated() needs its length to fit the clip into it. The
 * writer then fills a temporary file, which is renamed once it is whole, and the result describes
 * that file. The service holds no state that changes during an export; the caller passes in the
 * cancellation token.
 */
#include "Features/Enhancement/VideoToGIFService.h"

#include "Core/Services/FileExportService.h"
#include "Core/Services/FileOperations.h"
#include "Core/Services/OutputLeftovers.h"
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

namespace {
// What a preset starts with; Balanced's numbers are also those of a custom choice.
struct PresetDefaults {
    GIFQualityPreset preset;
    int fps;
    int maxPixel;
};
constexpr PresetDefaults kDefaults[] = {
    {GIFQualityPreset::Compact, 10, 480},
    {GIFQualityPreset::High, 20, 800},
};
constexpr PresetDefaults kOtherDefaults{GIFQualityPreset::Balanced, 15, 640};

const PresetDefaults& defaults(GIFQualityPreset preset)
{
    for (const PresetDefaults& row : kDefaults)
        if (row.preset == preset)
            return row;
    // Balanced and Custom have no row above and both end up here.
    return kOtherDefaults;
}
} // namespace

int GIFQualityPresets::defaultFPS(GIFQualityPreset preset)
{
    return defaults(preset).fps;
}

int GIFQualityPresets::defaultMaxPixel(GIFQualityPreset preset)
{
    return defaults(preset).maxPixel;
}

std::optional<int> VideoToGIFOptions::frameCount() const
{
    return GifWriter::frameCount(fps, duration);
}

// Moves the clip into the source where it can and throws where it cannot. Start and duration are
// adjusted in a copy; rate, size and loop count are tested but never changed.
VideoToGIFOptions VideoToGIFOptions::validated(double sourceDuration) const
{
    if (!std::isfinite(start) || !std::isfinite(duration))
        throw ProcessingError::invalidVideoRange();
    // Keeps at least 0.1 s of source after the start. For a 10 s video, start 12 becomes 9.9; a
    // source shorter than 0.1 s, or one of unknown length, allows only 0.
    double latestStart = sourceDuration - 0.1;
    if (std::isnan(latestStart))
        latestStart = 0;
    latestStart = std::max(0.0, latestStart);
    VideoToGIFOptions result = *this;
    result.start = std::max(0.0, std::min(start, latestStart));
    // The minimum wins even where the source has less left.
    const double rest = sourceDuration - result.start;
    // With a 10 s source, start 8 and duration 3 give 2 s. Start 9.9 leaves about 0.1 s, and the
    // result is still 0.2 s.
    result.duration = std::max(0.2, std::isnan(rest) ? duration : std::min(duration, rest));
    const std::optional<int> frames = result.frameCount();
    // The optional is tested before it is dereferenced, so a clip without a frame count is refused
    // too. The model's widest settings, 24 fps for 15 s, come to 360 frames by its own estimate,
    // well under the limit of 600.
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
    // validated() has thrown if there is no frame count, so the value is present here.
    const int frames = *valid.frameCount();

    // Without an exporter the GIF goes to the temporary root.
    const QDir folder(m_exporter ? m_exporter->directoryPath() : FileExportService::temporaryRoot());
    const QString name =
        QStringLiteral("gif-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".gif");
    const QString finalPath = folder.filePath(name);
    GifWriteRequest request;
    request.inputPath = sourcePath;
    // Hidden until whole; the next start removes it when this program never finished it.
    request.outputPath = folder.filePath(OutputLeftovers::temporaryName(name));
    request.start = valid.start;
    request.frameCount = frames;
    request.fps = valid.fps;
    request.maxPixel = valid.maxPixel;
    request.loopCount = valid.loopCount;
    const GifWriteResult written = GifWriter::write(request, cancel, onProgress);
    // The temporary file sits in the same folder as the final one, so this is a plain rename. A
    // cancel after the last frame still discards the GIF, because the token is tested first.
    if (cancel.isCancelled() || FileOperations::renameNoReplace(request.outputPath, finalPath) != 0) {
        QFile::remove(request.outputPath);
        if (cancel.isCancelled())
            throw OperationCancelled();
        throw ProcessingError::unableToWrite();
    }
    GIFExportResult result;
    result.filePath = finalPath;
    // Measured under the final name, after the rename has succeeded.
    result.fileSize = QFileInfo(finalPath).size();
    // Count, dimensions and duration are what the writer reports, not what was requested.
    result.frameCount = written.writtenFrames;
    result.dimensions = written.dimensions;
    result.duration = written.durationSeconds;
    return result;
}
