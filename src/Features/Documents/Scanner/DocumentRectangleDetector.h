#pragma once

#include "Features/Documents/Scanner/DocumentQuad.h"
#include "Features/Documents/Scanner/ScanMode.h"
#include "Platform/Vision/VisionImage.h"

#include <QFuture>
#include <QImage>
#include <QList>

#include <optional>

// Finds the outline of the document in a photo or camera frame, in DocumentQuad's convention
// (clamped to 0…1), or none. Candidates come from the rectangle and document-outline requests
// (Platform/Vision) on the picture reduced to at most 1400 pixels and on contrast-boosted copies
// of it; DocumentCandidateEvaluator chooses among them. In the page mode one page of an open book
// is sought, and a two-page spread (SheetLayout) is split at its fold (BookSpreadSplit). No state: any
// number of detections may run at once, on any threads.
namespace DocumentRectangleDetector {

// What the entries analyse with by default.
constexpr double defaultMaxDimension = 1400;
QList<float> defaultContrastLevels(); // 1.3, 1.5

// The candidate outlines of one prepared picture, in collection order: `rects` from the rectangle
// passes (tolerance 30°, then 45°, then 35° on each contrast level), `segmentation` from the
// outline passes (the picture, then the first contrast level).
struct Candidates {
    QList<DocumentQuad> rects;
    QList<DocumentQuad> segmentation;
};

// The detection of `image` (upright, as decoded) with the default size and contrast levels, run
// on the global thread pool. The future ends with the outline or none.
QFuture<std::optional<DocumentQuad>> detectAsync(const QImage& image, ScanMode mode);

// The detection on the calling thread: the picture reduced to at most `maxDimension` on its
// longer side, turned upright by `orientation` (the outline is then in the turned picture's
// coordinates), candidates collected on it and on a copy per contrast level, then chosen. Page
// mode: a page if one is found (unless the whole sheet reads as a page turned sideways: then that
// page); else the whole-sheet outline as SheetLayout reads it: a spread split
// at its fold, a single page as it is, else none. Without a whole sheet, a wide sheet from a tenth
// of the picture whose print clearly reads as a spread (split) or a page lying sideways (as it
// is). None for a null picture.
std::optional<DocumentQuad> detect(const QImage& image, double maxDimension, const QList<float>& contrastLevels,
                                   ImageOrientation orientation, ScanMode mode);

// The detection of one camera frame on the calling thread: frames larger than 1400 pixels are
// reduced to it; a landscape frame (height below width) is analysed turned a quarter clockwise as
// an upright portrait picture unless `orientation` says otherwise, so the outline is in the
// turned picture's coordinates.
std::optional<DocumentQuad> detectInCameraFrame(const QImage& frame, ScanMode mode,
                                                std::optional<ImageOrientation> orientation = std::nullopt);

// The orientation the camera entry uses for a frame of this size when none is given.
ImageOrientation cameraFrameOrientation(int width, int height);

// The picture reduced to at most `maxDimension` on its longer side (both sides scaled alike and
// rounded, at least 1), opaque (transparency over white); the picture itself when it is no larger.
// A null picture, or a non-positive or non-finite size limit, gives a null one.
QImage preparedImage(const QImage& image, double maxDimension);

// All passes on an already prepared, upright picture; each pass that fails gives no candidates
// and the others still run. Outlines are convex, y flipped to the top-left origin.
Candidates collectCandidates(const QImage& prepared, const QList<float>& contrastLevels);

} // namespace DocumentRectangleDetector
