#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// What the Live Photo tool's GIF covers and how it is drawn.
struct VideoGIFOptions {
    double start = 0;    // seconds from the movie's start
    double duration = 0; // seconds of movie covered
    int fps = 8;         // frames per second sampled
    int maxPixel = 640;  // bound for both sides of every frame
    int loopCount = 0;   // 0: endless

    // The same options when they are acceptable; otherwise throws
    // ProcessingError::invalidVideoRange: start or duration not finite, fps outside 1…30, a
    // duration not above 0, a negative start, maxPixel outside 64…1080, a negative loop count,
    // or a frame count (ceil(fps × duration)) outside 1…300. Nothing is clamped.
    VideoGIFOptions validated() const;
    // ceil(fps × duration); none when it does not fit an int.
    std::optional<int> frameCount() const;
    friend bool operator==(const VideoGIFOptions&, const VideoGIFOptions&) = default;
};

// The time of a frame to export, in seconds.
struct VideoFrameRequest {
    double seconds = 0;
};

// Turns a movie into one JPEG frame or an animated GIF in the output folder
// ("video-frame-<UUID>.jpg", "video-gif-<UUID>.gif"). Both run on the calling thread (a worker
// in practice). Progress goes to `onProgress` on the GUI thread (directly when called there,
// else by queued calls); calls still queued when an export fails or is cancelled are dropped.
//
// A service is meant for one export at a time. Once one of its GIF exports has been cancelled,
// every later export of the same service ends cancelled before it reads a picture: make a new
// service for each export.
class VideoMediaExportService {
public:
    explicit VideoMediaExportService(FileExportService exporter);

    // The picture on screen at `at` (a time up to 0.001 s past the end takes the last picture),
    // upright, as a JPEG of quality 92. Throws ProcessingError::unreadableFile(movie) for a movie
    // without a finite positive duration or a readable picture, ProcessingError::invalidVideoRange
    // for a time below 0, not a number or past the end, ProcessingError::unableToWrite, or
    // OperationCancelled. Reports 1.0 once, on success only. A failure leaves no file.
    QString exportFrame(const QString& moviePath, VideoFrameRequest at,
                        const std::function<void(double)>& onProgress = {}, const CancellationToken& cancel = {});

    // An animated GIF of the movie from `start` for `duration`: frames at start + i / fps from one
    // decode, upright, fitted into maxPixel × maxPixel (never enlarged), each with its own
    // palette, shown for their share of the frame clock in hundredths. Every planned frame must
    // have a picture: none is skipped. Throws as exportFrame, invalidVideoRange also for options
    // that validated() rejects or a range ending more than 0.001 s past the movie. Reports
    // (i + 1) / n after each frame. A failed or cancelled export leaves no file.
    QString exportGIF(const QString& moviePath, const VideoGIFOptions& options,
                      const std::function<void(double)>& onProgress = {}, const CancellationToken& cancel = {});

private:
    FileExportService m_exporter;
    // Set when a GIF export of this service is cancelled; never cleared.
    std::shared_ptr<std::atomic_bool> m_cancellationRequested = std::make_shared<std::atomic_bool>(false);
};
