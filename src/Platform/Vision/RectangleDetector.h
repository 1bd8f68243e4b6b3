#pragma once

#include "Platform/Vision/RectangleObservation.h"
#include "Platform/Vision/VisionImage.h"

#include <QImage>
#include <QList>

// The settings of one rectangle search (defaults as the vision framework's own).
struct RectangleDetectionRequest {
    // Shorter side ÷ longer side that a rectangle may have, 0…1 (a maximum above 1 acts as 1).
    double minimumAspectRatio = 0.5;
    double maximumAspectRatio = 0.5;
    // The least length of a rectangle's longer side, as a share of the picture's shorter side.
    double minimumSize = 0.2;
    // At most this many results (at least one is always allowed).
    int maximumObservations = 1;
    // How far, in degrees, each corner's angle may differ from 90°.
    double quadratureTolerance = 30;
    // Results below this confidence are left out.
    double minimumConfidence = 0;
};

// The stand-in for the vision framework's rectangle request, with OpenCV: on the upright picture
// (reduced to at most 1600 pixels on its longer side), edges found twice, by Canny on a blurred
// copy and by an adaptive threshold, are thickened, closed by the picture's frame (so a sheet
// running a little past it still has an inside), and each contour's hull becomes a quadrilateral
// where its four longest straight runs meet (rounded card corners and corners beyond the frame
// come out where the sides meet; returned corners may then lie outside 0…1), or else the hull
// simplified to four corners. Those whose corners, side ratio and size meet the request, and whose outline
// matches the contour it came from, are kept. Confidence is the share of the outline that lies on
// Canny edges (every side must lie on them for at least 30 % of its length); near-duplicates (every
// corner within 4 % of the picture's shorter side) keep only the most confident. Deterministic; no
// state, so any number of threads may call it at once.
namespace RectangleDetector {

// The rectangles in `image` turned upright by `orientation`, most confident first (ties: larger
// first), at most `request.maximumObservations`. Empty for a null picture or when nothing
// qualifies; an OpenCV failure is logged and also gives none.
QList<RectangleObservation> detect(const QImage& image, const RectangleDetectionRequest& request,
                                   ImageOrientation orientation = ImageOrientation::up);

} // namespace RectangleDetector
