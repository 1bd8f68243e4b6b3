#pragma once

#include "Features/Enhancement/SmartErase/SmartEraseMask.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>

// The one geometry of painted strokes, shared by the mask raster and the on-screen overlay so
// that what the user sees is what gets filled: in painting order, each stroke is a polyline
// through its points (fractions of the canvas's width and height) of width = stroke width ×
// the canvas's longer side, with round caps and joins, followed by a filled dot of that
// diameter on its first point; antialiasing off. Points or widths that are not finite are left
// out (a stroke without a finite width or point draws nothing).
namespace SmartEraseStrokePath {

// How one kind of stroke is laid down.
struct Ink {
    QColor color;
    QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
};

// The pink of the overlay: 48 % wherever a brush passed, also where brush strokes overlap.
QColor overlayPink();

// Paints `strokes` on `painter` over a canvas of `size`; widths below `minimumWidth` pixels are
// drawn at `minimumWidth`.
void paint(QPainter& painter, const QList<SmartEraseStroke>& strokes, const QSizeF& size, const Ink& brush,
           const Ink& eraser, double minimumWidth = 0);

// The overlay as a transparent layer of `size` pixels: brush strokes pink, eraser strokes clear.
QImage overlayLayer(const QSize& size, const QList<SmartEraseStroke>& strokes);

} // namespace SmartEraseStrokePath
