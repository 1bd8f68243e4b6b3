#pragma once

#include "Core/Models/RawValue.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"

#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// The quality presets of the re-encoder: the box the picture is fitted into and the H.264
// constant rate factor.
enum class VideoSlimmingQuality { Compact, Standard, High };

struct VideoSlimmingQualities : EnumRawValues<VideoSlimmingQualities, VideoSlimmingQuality> {
    static constexpr EnumText<VideoSlimmingQuality> rawValues[] = {
        {VideoSlimmingQuality::Compact, u"compact"},
        {VideoSlimmingQuality::Standard, u"standard"},
        {VideoSlimmingQuality::High, u"high"},
    };
    // 640 x 480, 960 x 540; empty for High (the picture keeps its size).
    static QSize box(VideoSlimmingQuality quality);
    static int constantRateFactor(VideoSlimmingQuality quality); // 28, 26, 20
};

// The crop choice: none, or a centred crop to 1:1, 9:16 or 16:9.
enum class VideoSlimmingAspectRatio { Original, Square, Portrait, Landscape };

namespace VideoSlimmingAspectRatios {
const QList<VideoSlimmingAspectRatio>& allCases();
// Width ÷ height; none for Original.
std::optional<double> targetRatio(VideoSlimmingAspectRatio ratio);
} // namespace VideoSlimmingAspectRatios

struct VideoSlimmingOptions {
    VideoSlimmingQuality quality = VideoSlimmingQuality::Standard;
    VideoSlimmingAspectRatio aspectRatio = VideoSlimmingAspectRatio::Original;
    bool isMuted = false;
    double start = 0;    // seconds
    double duration = 0; // seconds
};

// Re-encodes one video into a new, smaller MP4 ("video-<UUID>.mp4") in the output folder:
// the kept range, turned upright, optionally cropped, fitted into the preset's box, H.264 and
// AAC (none when muted or silent). One instance serves one export: after cancelExport() every
// export fails at once with OperationCancelled.
class VideoSlimmingService {
public:
    explicit VideoSlimmingService(FileExportService exporter);

    // Runs on the calling thread (never the GUI thread). `onProgress` gets the share written,
    // at most ten times a second, then exactly one 1.0 on success. Throws
    // ProcessingError::unreadableFile(path) (not a readable movie, no finite positive
    // duration, no pictures; a container the tool does not take, told so), ProcessingError::invalidVideoRange (start
    // below 0, duration not above 0, or a range ending more than a millisecond past the end),
    // ProcessingError::unableToWrite, or OperationCancelled. The output is written under a
    // temporary name and renamed without replacing; on failure nothing is left.
    QString exportVideo(const QString& path, const VideoSlimmingOptions& options,
                        const std::function<void(double)>& onProgress = {});

    // Stops a running export (checked for every packet) and every later one. Any thread.
    void cancelExport();
    const CancellationToken& cancellation() const { return m_cancel; }

private:
    FileExportService m_exporter;
    CancellationToken m_cancel;
};
