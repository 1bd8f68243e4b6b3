/*
 * Applies the canvas gestures and the zoom, turn and re-fit rules to state that belongs to a
 * subclass, reached through the references viewFields() lends. Gesture changes run inside act(),
 * which calls changed() once after the action. Button changes and the double tap go through
 * actWithSpring(), which emits springRequested first. A move or corner drag saves its start on its
 * first change, and isInteractingWithCropBox then holds off pinch and pan until the matching end
 * call clears it.
 */
#include "Features/Enhancement/CropCanvasModel.h"

#include "Features/Enhancement/CropSizeText.h"

#include <algorithm>
#include <cmath>

namespace {
// The re-centre button and the double tap settle a little slower than the other buttons.
constexpr CropSpring cropRecentreSpring{0.3, 0.8};
constexpr CropSpring cropDoubleTapSpring{0.3, 0.75};
} // namespace

// The translation is the total since the press, so each call recomputes from the saved start
// origin. Adding to the current origin would count earlier movement again. The zoomed size must
// not be zero, since movedOrigin divides by it.
void CropCanvasModel::moveChanged(const QSizeF& translation, const QSizeF& zoomedSize)
{
    const ViewFields f = viewFields();
    act([&] {
        f.isInteractingWithCropBox = true;
        if (!f.dragStartOrigin)
            f.dragStartOrigin = f.box.origin;
        f.box.origin = CropGeometry::movedOrigin(f.box, *f.dragStartOrigin, translation, zoomedSize);
    });
}

void CropCanvasModel::moveEnded()
{
    const ViewFields f = viewFields();
    act([&] {
        // Without this reset the next move would start from the old origin and the box would jump.
        f.dragStartOrigin.reset();
        f.isInteractingWithCropBox = false;
    });
}

void CropCanvasModel::handleDragChanged(CropCornerHandle handle, const QSizeF& translation, const QSizeF& renderedSize)
{
    const ViewFields f = viewFields();
    act([&] {
        f.isInteractingWithCropBox = true;
        // This return leaves only the lambda: act() still calls changed(), and the interaction
        // flag stays set until handleDragEnded().
        if (!(renderedSize.width() > 0) || !(renderedSize.height() > 0))
            return;
        // The box at the first change is the base for the whole drag, so limits met on the way
        // leave no trace when the pointer comes back.
        if (!f.resizeStartBox)
            f.resizeStartBox = f.box;
        if (const std::optional<CropBox> box =
                CropGeometry::cornerDragged(*f.resizeStartBox, handle, translation, renderedSize, f.keepsAspectRatio))
            f.box = *box;
    });
}

void CropCanvasModel::pinchChanged(double magnification)
{
    const ViewFields f = viewFields();
    if (f.isInteractingWithCropBox || !std::isfinite(magnification))
        return;
    // The argument is the absolute zoom, not a factor on the current one: 5 gives 4 and 0.5 gives
    // 1. NaN had to be refused above because clamp would pass it through.
    act([&] { f.zoomScale = std::clamp(magnification, CropGeometry::minimumZoom, CropGeometry::maximumZoom); });
}

void CropCanvasModel::pinchEnded()
{
    const ViewFields f = viewFields();
    // A pinch that ends just above rest snaps back: 1.03 returns to 1 with the pan cleared, while
    // 1.05 stays.
    if (f.isInteractingWithCropBox || f.zoomScale >= 1.05)
        return;
    resetZoomAndPan();
}

void CropCanvasModel::panChanged(const QSizeF& translation)
{
    const ViewFields f = viewFields();
    if (f.isInteractingWithCropBox)
        return;
    // The pan is not limited while the gesture runs; panEnded() clamps it.
    act([&] { f.panOffset = f.lastPanOffset + translation; });
}

void CropCanvasModel::panEnded(const QSizeF& zoomedSize, const QSizeF& areaSize)
{
    const ViewFields f = viewFields();
    if (f.isInteractingWithCropBox)
        return;
    act([&] {
        f.panOffset = CropGeometry::clampedPan(f.panOffset, zoomedSize, areaSize, panSlack());
        // Stored after the clamp, so the next pan starts from where the picture settled rather
        // than from where the pointer let go.
        f.lastPanOffset = f.panOffset;
    });
}

void CropCanvasModel::doubleTap()
{
    const ViewFields f = viewFields();
    actWithSpring(cropDoubleTapSpring, [&] {
        // At 1.25 the tap returns to rest, at 1.2 or less it goes to 2 and keeps the pan.
        if (f.zoomScale > 1.2) {
            f.zoomScale = 1;
            f.panOffset = f.lastPanOffset = QSizeF(0, 0);
        } else {
            f.zoomScale = 2;
        }
    });
}

void CropCanvasModel::zoomOut()
{
    if (!canZoomOut())
        return;
    const ViewFields f = viewFields();
    actWithSpring(CropSpring{}, [&] {
        // The floor catches uneven steps left by a pinch: 1.2 less 0.25 would be 0.95 and becomes
        // 1. At rest the pan goes too.
        f.zoomScale = std::max(f.zoomScale - 0.25, 1.0);
        if (f.zoomScale <= 1.05)
            f.panOffset = f.lastPanOffset = QSizeF(0, 0);
    });
}

void CropCanvasModel::zoomIn()
{
    if (!canZoomIn())
        return;
    const ViewFields f = viewFields();
    actWithSpring(CropSpring{}, [&] { f.zoomScale = std::min(f.zoomScale + 0.25, 4.0); });
}

void CropCanvasModel::resetZoomAndPan()
{
    const ViewFields f = viewFields();
    actWithSpring(CropSpring{}, [&] {
        f.zoomScale = 1;
        f.panOffset = f.lastPanOffset = QSizeF(0, 0);
    });
}

void CropCanvasModel::fillWholeImage()
{
    const ViewFields f = viewFields();
    actWithSpring(CropSpring{}, [&] {
        f.box = CropBox{QPointF(0, 0), QSizeF(1, 1)};
        f.keepsAspectRatio = false;
    });
}

QString CropCanvasModel::zoomPercentText() const
{
    return CropGeometry::zoomPercentText(zoomScale());
}

void CropCanvasModel::rotateClockwise()
{
    // The texts are not swapped: the box is re-fitted to their ratio inside the turned photo, in
    // the same change as the turn, so the view redraws once.
    const ViewFields f = viewFields();
    actWithSpring(CropSpring{}, [&] {
        // The turn wraps from 3 to 0 and must precede the re-fit, which may depend on the turned
        // size, as it does in the editor.
        f.rotationTurns = (f.rotationTurns + 1) % 4;
        recentreFields();
    });
}

void CropCanvasModel::recentre()
{
    actWithSpring(cropRecentreSpring, [&] { recentreFields(); });
}

void CropCanvasModel::recentreFields()
{
    const ViewFields f = viewFields();
    f.zoomScale = 1;
    f.panOffset = f.lastPanOffset = QSizeF(0, 0);
    // A text that yields no integer counts as 1000, so two unreadable texts give a square.
    applyTargetAspectRatio(CropSizeText::integer(f.width).value_or(1000),
                           CropSizeText::integer(f.height).value_or(1000));
}

void CropCanvasModel::lockToSize(qint64 width, qint64 height)
{
    const ViewFields f = viewFields();
    f.width = QString::number(width);
    f.height = QString::number(height);
    f.keepsAspectRatio = true;
    applyTargetAspectRatio(width, height);
}

void CropCanvasModel::lockToSocialPreset(SocialCropPreset preset)
{
    const qint64 width = SocialCropPresets::outputWidth(preset);
    viewFields().socialPreset = preset;
    // The height is derived from the preset's width, so both texts and the fitted box come from
    // the same pair of numbers.
    lockToSize(width, SocialCropPresets::outputHeight(preset, width));
}
