#pragma once

#include <QPointF>
#include <QSizeF>

struct RectangleObservation;

// The outline of a document in a picture. Coordinates are normalised to the upright picture:
// x from 0 at the left edge to 1 at the right edge, y from 0 at the TOP edge to 1 at the bottom
// edge; a pixel position is (x × width, y × height). The corners are listed clockwise on screen
// from the document's upper-left corner, so a correctly ordered convex quad has all edge cross
// products positive. Values are not kept inside 0…1; `clamped` does that on request.
struct DocumentQuad {
    QPointF topLeft;
    QPointF topRight;
    QPointF bottomRight;
    QPointF bottomLeft;

    // Exact equality of all eight coordinates (QPointF's own == would be fuzzy).
    friend bool operator==(const DocumentQuad& a, const DocumentQuad& b);

    // (0, 0), (1, 0), (1, 1), (0, 1).
    static DocumentQuad fullImage();
    // The whole picture inset by `margin` on every side; the margin is limited to 0.01…0.4 (a
    // margin that is not a number counts as 0.01).
    static DocumentQuad defaultInset(double margin);
    // A vision observation (bottom-left origin) with each named corner's y flipped; no clamping
    // and no reordering.
    static DocumentQuad fromVision(const RectangleObservation& observation);

    // Every coordinate limited to 0…1; one that is not a number becomes 0.
    DocumentQuad clamped() const;
    // Whether the four edge cross products are all above 0.0001 or all below −0.0001: a corner on
    // a straight line or a collapsed edge is not convex; a consistently mirrored order still is.
    bool isConvex() const;
    // The shoelace area, as a share of the picture (1 for fullImage).
    double areaRatio() const;
    // Length of the top edge ÷ length of the left edge in normalised units; 0 when the left edge
    // has no length.
    double aspectRatio() const;
    // The same measured in pixels of a picture of `picture` size: the document's own proportions,
    // whatever the picture's (in normalised units a 4:3 frame squeezes a wide sheet by a quarter).
    // Equal to aspectRatio() for a square picture.
    double aspectRatio(const QSizeF& picture) const;
    // The same outline on the picture turned a quarter clockwise: a point (x, y) lands at
    // (1 − y, x) and the corner names move on by one, so the order stays clockwise.
    DocumentQuad rotatedClockwise() const;
};
