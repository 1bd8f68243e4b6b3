#pragma once

#include "Core/Services/CancellationToken.h"

#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// One re-encoding run of a media file, decoded and encoded in process with FFmpeg's libraries.
struct MediaTranscodeRequest {
    enum class Container { Mp4, M4a, Wav };

    QString inputPath;
    // The new file to write (the caller's temporary name); removed again when the run fails.
    QString outputPath;
    Container container = Container::Mp4;
    // The kept range of the source, in seconds.
    double start = 0;
    double duration = 0;

    // Pictures (MP4 only): H.264 in 4:2:0 at `crf`, turned upright, fitted into `box` (see
    // VideoGeometry::fitInBox), after a centred crop to `cropRatio` at 30 frames a second.
    bool includeVideo = true;
    QSize box;
    std::optional<double> cropRatio;
    int crf = 23;

    // Sound: AAC at `audioBitRate` (MP4, M4A) or PCM (WAV: 16-bit, 24-bit for deeper sources).
    bool includeAudio = true;
    int audioBitRate = 128000;
};

struct MediaTranscodeResult {
    QSize videoSize; // invalid without pictures
    bool hasAudio = false;
};

namespace MediaTranscoder {

// Progress: the share of the range written so far, at most ten reports a second, rising.
using Progress = std::function<void(double fraction)>;

// Runs the request. Throws ProcessingError::unreadableFile(input) for a file that is not an
// accepted container or has no stream to write (no pictures for MP4, no sound for M4A and
// WAV), ProcessingError::unableToWrite when the output cannot be written (a full disk
// included), OperationCancelled when `cancel` fires (checked for every packet). On every
// failure the output file is removed.
MediaTranscodeResult run(const MediaTranscodeRequest& request, const CancellationToken& cancel,
                         const Progress& progress = {});

} // namespace MediaTranscoder
