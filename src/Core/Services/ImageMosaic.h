#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class QPainter;

// Pixelation of a part of a picture: the part is shrunk by area averaging to one pixel per
// block (OpenCV's INTER_AREA) and drawn back over the part without smoothing, so every block
// is one flat colour of its own pixels. Two image passes, whatever the number of blocks. Safe
// on any thread.
namespace ImageMosaic {
// Blocks across and down for an area with blocks of at least `block` units: the whole blocks
// that fit, at least one each way.
QSize gridSize(const QSizeF& area, double block);
// `part` of `picture` (in the picture's pixels, expanded to whole pixels and cut to the
// picture) averaged into `gridSize` pixels, in the picture's 32-bit format (premultiplied when
// it has alpha). Null when nothing of the part lies on the picture.
QImage grid(const QImage& picture, const QRectF& part, const QSize& gridSize);
// Draws `grid` stretched over `area` (painter units), clipped to it, without smoothing.
void draw(QPainter& painter, const QImage& grid, const QRectF& area);
} // namespace ImageMosaic
