#pragma once

#include "Core/Services/CancellationToken.h"

#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// An animated GIF of a stretch of a video: the video is decoded once, and for every planned
// time the picture on screen then becomes one frame (the first picture may start up to 0.05 s
// late), turned upright, fitted into maxPixel × maxPixel and given its own palette.
struct GifWriteRequest {
    QString inputPath;
    QString outputPath; // the new file to write; removed when the run fails
    double start = 0;
    int frameCount = 1;
    int fps = 15;
    int maxPixel = 640;
    // 0: endless; 1: played once (no loop block); n: n plays.
    int loopCount = 0;
    // False: a planned time that no picture covers (past the video's end) fails the run instead
    // of being left out.
    bool skipsMissingFrames = true;
};

struct GifWriteResult {
    QSize dimensions;           // of the first frame
    int writtenFrames = 0;      // planned frames past the video's end are skipped
    double durationSeconds = 0; // the delays of the frames written, the last one's included
};

namespace GifWriter {

// Frames of `duration` seconds at `fps`, rounded up (a hair below whole numbers, so that
// 8 × 0.375 counts 3 frames, not 4); nothing for a count that is not finite, negative or huge.
std::optional<int> frameCount(int fps, double duration);

// Delays in hundredths of a second whose sum stays on the frame clock, each frame starting at
// the hundredth nearest its time: at 15 fps 7, 6, 7, …
QList<int> frameDelays(int frameCount, int fps);

// Throws ProcessingError::unreadableFile(input) for no readable pictures or no first frame,
// or, with skipsMissingFrames false, for any planned frame without a picture,
// ProcessingError::unableToWrite when the GIF cannot be written, OperationCancelled when
// `cancel` fires (checked before every frame). `progress` gets (i + 1) / frameCount after
// every planned frame, skipped ones included. On failure the output is removed.
GifWriteResult write(const GifWriteRequest& request, const CancellationToken& cancel,
                     const std::function<void(double)>& progress = {});

} // namespace GifWriter
