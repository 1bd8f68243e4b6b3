#pragma once

#include "Features/Documents/Scanner/DocumentQuad.h"
#include "Features/Documents/Scanner/ScanMode.h"

#include <QList>
#include <QSizeF>

#include <optional>

// The axis-aligned extent of a quad's corners: left = min(topLeft.x, bottomLeft.x), right =
// max(topRight.x, bottomRight.x), top = min(topLeft.y, topRight.y), bottom = max(bottomLeft.y,
// bottomRight.y).
struct DocumentQuadBox {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;

    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

// The fixed geometric rules with which the document detector chooses among candidate outlines
// (normalised, top-left origin): a large, well-centred, roughly rectangular sheet wins, or in the
// document mode a sheet assembled from wide strips lying one above another. Every comparison with
// a value that is not a number fails, so such a candidate is never chosen. Pure functions.
namespace DocumentCandidateEvaluator {

DocumentQuadBox box(const DocumentQuad& quad);
// Distance from the box centre to the picture centre (0.5, 0.5).
double centreOffset(const DocumentQuad& quad);
// 2 × area − 4 × centre offset.
double score(const DocumentQuad& quad);
// Whether a corner lies within `frameMargin` of the picture's border or past it: the frame cut
// the sheet off.
constexpr double frameMargin = 0.01;
bool cutByFrame(const DocumentQuad& quad);
// How far from the centre such a sheet may lie (its box's centre from the picture's).
constexpr double cutOffset = 0.4;

// Whether the left and right edges lean alike and the top and bottom edges slope alike (each
// difference at most 0.25).
bool hasParallelEdges(const DocumentQuad& quad);

// The chosen outline, clamped to 0…1, or none. Aspects are measured in pixels of a picture of
// `picture` size (the default, a square, measures them in normalised units).
//  - page: among the parallel-edged candidates with area 0.1…0.45, a left edge, aspect 0.45…1.3
//    and centre offset below 0.3 (cutOffset when cut by the frame), the best score (the earliest
//    on a tie);
//  - document: the best-scoring candidate with area 0.22…0.85 (from 0.12 when cut by the frame),
//    aspect 0.45…1.8 and centre offset below 0.28 (cutOffset when cut by the frame) (R), against the best union of wide
//    strips taken from `bandCandidates` (all candidates when absent) grouped by horizontal overlap (at least 0.6) and
//    vertical gap (at most 0.25) (B); B wins only when it scores more than 0.1 above R.
std::optional<DocumentQuad> evaluate(const QList<DocumentQuad>& candidates,
                                     const std::optional<QList<DocumentQuad>>& bandCandidates, ScanMode mode,
                                     const QSizeF& picture = QSizeF(1, 1));

} // namespace DocumentCandidateEvaluator
