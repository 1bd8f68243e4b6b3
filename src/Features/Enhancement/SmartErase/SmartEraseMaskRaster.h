#pragma once

#include "Features/Enhancement/SmartErase/SmartEraseMask.h"

#include <QImage>
#include <QSize>

// The mask the fill reads: a grey picture of the photo's pixel size, black to keep and white to
// fill, with nothing in between (no antialiasing, each stroke replaces what lies below it).
namespace SmartEraseMaskRaster {

// The committed strokes of `mask` (never the undone ones) drawn white (brush) or black
// (eraser) on black, at least one pixel wide. Null when a picture of `size` cannot be made.
QImage maskImage(const QSize& size, const SmartEraseMask& mask);

// Whether any pixel is painted; stops at the first one.
bool hasSelection(const QImage& raster);

} // namespace SmartEraseMaskRaster
