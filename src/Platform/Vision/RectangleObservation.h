#pragma once

#include <QPointF>
#include <QRectF>

// One quadrilateral found by a vision request. Coordinates are normalised to the analysed
// (upright) picture, 0…1 on both axes, with the origin at the BOTTOM left and y pointing up.
// The corners are named on the picture as a person sees it: walking clockwise on screen from the
// corner nearest the upper-left diagonal (seen from the quadrilateral's centre), they are
// `topLeft`, `topRight`, `bottomRight`, `bottomLeft`. Two corners that lie within a degree of equally
// near (a quadrilateral turned 45°) make the one on the counter-clockwise side `topLeft`, so the
// naming of such a quadrilateral does not flip with the pixels' rounding.
struct RectangleObservation {
    QPointF topLeft;
    QPointF topRight;
    QPointF bottomRight;
    QPointF bottomLeft;
    // The smallest axis-aligned rectangle holding the four corners, in the same coordinates
    // (its y is the lowest corner's y).
    QRectF boundingBox;
    // How well the picture supports the outline, 0…1 (the share of its edges the picture shows).
    double confidence = 0;
};
