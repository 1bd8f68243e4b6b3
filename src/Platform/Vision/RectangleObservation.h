#pragma once

#include <QPointF>
#include <QRectF>

// One quadrilateral found by a vision request. Coordinates are normalised to the analysed
// (upright) picture, 0…1 on both axes, with the origin at the BOTTOM left and y pointing up.
// The corners are named on the picture as a person sees it: walking clockwise on screen from the
// corner nearest the upper-left diagonal (seen from the quadrilateral's centre), they are
// `topLeft`, `topRight`, `bottomRight`, `bottomLeft`. A quadrilateral turned exactly 45° takes the
// corner on the counter-clockwise side of that diagonal as its `topLeft`, so its naming is stable.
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
