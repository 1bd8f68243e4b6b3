#pragma once

#include "Platform/Vision/RectangleObservation.h"
#include "Platform/Vision/VisionImage.h"

#include <QImage>
#include <QList>

// The stand-in for the vision framework's document-segmentation request (no model ships with
// Debian), with OpenCV: the upright picture is split into paper and background by Otsu's
// threshold (paper is taken to be the brighter part), closed so print and shadows do not break the
// sheet, and the largest plausible bright region is reduced to four corners. Plausible: at least
// 5 % of the picture, reaching at most two of the picture's sides (a region along three or four is
// background, or a sheet cut off by the frame whose corners are not in the picture), filling at
// least 85 % of its own convex outline, with no side of its outline along the picture's border, and
// with every side on Canny edges for at least 30 % of its length. Deterministic; no state, so any
// number of threads may call it at once.
namespace DocumentOutlineDetector {

// At most one outline, in the convention of RectangleObservation, with as confidence how fully
// the region fills the outline times the share of the outline on edges. Empty for a null picture,
// a picture without a plausible sheet, or an OpenCV failure (logged).
QList<RectangleObservation> detect(const QImage& image, ImageOrientation orientation = ImageOrientation::up);

} // namespace DocumentOutlineDetector
