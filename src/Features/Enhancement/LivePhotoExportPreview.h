#pragma once

#include <QSizeF>
#include <QtGlobal>

// What one Live Photo can become.
enum class LivePhotoExportFormat { video, gif, frame };

// The size of one output, only ever added up.
struct LivePhotoExportItem {
    qint64 bytes = 0;
    friend bool operator==(const LivePhotoExportItem&, const LivePhotoExportItem&) = default;
};

// One loaded Live Photo as the summary shows it: its movie's length and stored pixel size and
// the sizes of its two files, from which an output's size is estimated.
struct LivePhotoExportPreview {
    double duration = 0; // seconds
    QSizeF dimensions;   // pixels
    qint64 stillBytes = 0;
    qint64 videoBytes = 0;

    // video: the movie's own size. gif: the movie fitted into 640 pixels at 8 frames a second,
    // 0.12 bytes a pixel. frame: 0.28 bytes a pixel, never more than the still file. At least 1
    // for a GIF or a frame. Inputs whose products are not finite (or do not fit) estimate 1.
    qint64 estimatedBytes(LivePhotoExportFormat format) const;

    friend bool operator==(const LivePhotoExportPreview&, const LivePhotoExportPreview&) = default;
};
