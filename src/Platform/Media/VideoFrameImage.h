#pragma once

#include <QImage>
#include <QSize>
#include <QTransform>

struct AVFrame;

// Decoded movie pictures as images.
namespace VideoFrameImage {

// The picture converted to RGB32 at `size` (before any turn) with a smooth filter, its colours
// read as the frame labels them (unlabelled high-definition pictures as BT.709, smaller ones as
// BT.601). Null when the conversion fails.
QImage converted(const AVFrame* frame, const QSize& size);

// The picture turned by an exact quarter-turn transform, mirroring first, so that Qt's lossless
// fast paths do the work (no resampling).
QImage turned(const QImage& image, QTransform transform);

} // namespace VideoFrameImage
