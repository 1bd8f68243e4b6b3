#pragma once

#include "Core/Models/RawValue.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// The quality presets of the video-to-GIF tool; the raw value is also the label.
enum class GIFQualityPreset { Compact, Balanced, High, Custom };

struct GIFQualityPresets : EnumRawValues<GIFQualityPresets, GIFQualityPreset> {
    static constexpr EnumText<GIFQualityPreset> rawValues[] = {
        {GIFQualityPreset::Compact, u"小体积 (480px · 10fps)"},
        {GIFQualityPreset::Balanced, u"标准推荐 (640px · 15fps)"},
        {GIFQualityPreset::High, u"高清流畅 (800px · 20fps)"},
        {GIFQualityPreset::Custom, u"自定义"},
    };
    // A value the table does not hold reads as this one.
    static constexpr GIFQualityPreset unknownReadsAs = GIFQualityPreset::Custom;
    static int defaultFPS(GIFQualityPreset preset);      // 10, 15, 20, 15
    static int defaultMaxPixel(GIFQualityPreset preset); // 480, 640, 800, 640
};

struct VideoToGIFOptions {
    double start = 0;    // seconds
    double duration = 0; // seconds
    int fps = 15;
    int maxPixel = 640;
    int loopCount = 0; // 0: endless

    // Start and duration clamped to the source (the duration is at least 0.2 s); throws
    // ProcessingError::invalidVideoRange for a start or duration that is not finite, fps outside
    // 1…30, maxPixel outside 120…1920, a negative loop count or a frame count outside 1…600.
    VideoToGIFOptions validated(double sourceDuration) const;
    // ceil(fps × duration); none when it does not fit.
    std::optional<int> frameCount() const;
    friend bool operator==(const VideoToGIFOptions&, const VideoToGIFOptions&) = default;
};

struct GIFExportResult {
    QString filePath;
    qint64 fileSize = 0;
    // What the file holds: frames past the video's end are not counted, and the duration is
    // the sum of the frames' delays (a 1-frame clip gives fewer frames than the 0.2 s asked).
    int frameCount = 0;
    QSize dimensions;    // of the first frame
    double duration = 0; // seconds
};

// Turns a stretch of a video into an animated GIF "gif-<UUID>.gif" in the private temporary
// folder (kept out of the output folder until the user saves it). Runs on the calling thread.
class VideoToGIFService {
public:
    // Writes into `exporter`'s folder (the output folder, for a screen's run, so the history can
    // remove a GIF with its record); none: the private temporary root.
    explicit VideoToGIFService(std::optional<FileExportService> exporter = std::nullopt)
        : m_exporter(std::move(exporter))
    {
    }

    // Throws ProcessingError::unreadableFile(source) for a source without a positive duration
    // or without a readable first frame, or of a kind that is no movie container (told so),
    // ProcessingError::invalidVideoRange for rejected options, ProcessingError::unableToWrite, OperationCancelled. A
    // failed or cancelled run leaves no file. `onProgress` gets (i + 1) / n after each planned frame, on this thread.
    GIFExportResult exportGIF(const QString& sourcePath, const VideoToGIFOptions& options,
                              const std::function<void(double)>& onProgress,
                              const CancellationToken& cancel = {}) const;

private:
    std::optional<FileExportService> m_exporter;
};
