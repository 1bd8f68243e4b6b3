#pragma once

#include "Features/Documents/Scanner/DocumentQuad.h"

#include <QImage>

#include <optional>

// A sheet's outline built from the straight edges of the picture, for where the region searches
// fail: a busy desk that breaks the sheet's contour, a pale page on a pale desk that thresholds
// with it, a page the frame cuts off. Line segments (OpenCV's line segment detector) are joined
// into lines; of every two lines running across and two running down (the frame's sides among
// them, standing for a side past the frame, at most two of them), the quadrilateral is kept whose
// own sides lie on edges, with paper inside them (brighter or less coloured than just outside) and
// print on it; the largest well-supported one wins. Pure function; any thread.
namespace SheetEdgeOutline {

// The outline in `picture` (upright), normalised with a top-left origin; corners past the frame
// lie outside 0…1. None for a null picture or when no quadrilateral qualifies.
std::optional<DocumentQuad> find(const QImage& picture);

} // namespace SheetEdgeOutline
