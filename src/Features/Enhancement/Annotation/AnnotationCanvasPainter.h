#pragma once

#include <QImage>

class AnnotationCanvasModel;
class AnnotationPicture;

// Draws the annotation canvas as its model shows it: the viewport's background, the picture
// fitted, zoomed and scrolled (from the reduced copy that matches the zoom, up to 3×), the
// layers through the export's own renderer, then the selection's dashed outline and handles at
// the same size on screen at every zoom. Separate from the widget so the frame can be measured.
namespace AnnotationCanvasPainter {
// Paints the whole viewport into `frame` (the viewport's size times `devicePixelRatio`;
// reallocated when it has another size), then gives the frame that ratio.
void paint(QImage& frame, qreal devicePixelRatio, const AnnotationCanvasModel& model,
           const AnnotationPicture& picture);
} // namespace AnnotationCanvasPainter
