#pragma once

#include "Platform/Vision/RectangleObservation.h"

#include <QImage>
#include <QList>

// Finds card-shaped quadrilaterals by their straight sides rather than by closed contours, so a
// card still has an outline when its border is faint against a pale desk, when a cup or pencil
// touches it (its contour then merges with theirs), or when the desk around it is busy. On the
// picture reduced to at most 1280 pixels, straight segments are found on each colour channel; the
// lines they lie on are paired into near-parallel sides and the pairs into quadrilaterals of the
// requested proportions (seen at a slant); each quadrilateral is scored by the colour gradient
// along its four sides, leaving out their ends where a rounded corner bends away: a sample counts
// when a strong gradient there runs across the side, and a side counts only when most of its
// samples do, and when they mostly agree on which side is brighter (a card against its desk, not
// a chequered pattern). Sides are then refitted to their supporting edge points. Deterministic; no
// state, so any number of threads may call it at once.
namespace CardOutlineDetector {

struct Request {
    // Width ÷ height of the card, at least 1 (ID-1: 85.6 ÷ 54).
    double aspect = 1.585;
    // How far the measured proportions may stray from `aspect`, as a factor either way (slant and
    // perspective).
    double aspectTolerance = 1.12;
    // The least length of the card's longer side, as a share of the picture's shorter side.
    double minimumSize = 0.1;
    // At most this many results.
    int maximumObservations = 4;
};

// The card outlines in `image` (upright, as decoded), best supported first; corners where the
// straight sides meet. Confidence is the mean share of the four sides the picture supports. Empty
// for a null picture or when nothing qualifies; an OpenCV failure is logged and also gives none.
QList<RectangleObservation> detect(const QImage& image, const Request& request = {});

} // namespace CardOutlineDetector
