/*
 * Computes crop boxes, preview rectangles and hit tests from plain values, with no state kept
 * between calls. Boxes are fractions of the turned photo, while gestures and layouts are in
 * points. Drags are therefore divided by the rendered size, and layout() multiplies the box back
 * onto the drawn picture. The rectangles and handle centres from layout() are what handleAt()
 * searches.
 */
#include "Features/Enhancement/CropGeometry.h"

#include <algorithm>
#include <cmath>

namespace CropGeometry {

std::optional<CropBox> targetRatioBox(const QSizeF& imageSize, qint64 targetWidth, qint64 targetHeight)
{
    // Written as a negated comparison so that NaN sides are refused along with zero and negative
    // ones.
    if (!(imageSize.width() > 0) || !(imageSize.height() > 0))
        return std::nullopt;
    const double imageRatio = imageSize.width() / imageSize.height();
    const double target = double(targetWidth > 0 ? targetWidth : 1) / double(std::max<qint64>(targetHeight, 1));
    CropBox box;
    // Dividing the two ratios turns a pixel ratio into fractions of the image. For 4000 × 3000 and
    // a 3:4 target, 0.75 / 1.333 × 0.9 gives a width of about 0.506 and a height of 0.9, which is
    // 2025 × 2700 pixels.
    if (imageRatio > target)
        box.size = QSizeF(target / imageRatio * targetShare, targetShare);
    else
        box.size = QSizeF(targetShare, imageRatio / target * targetShare);
    box.origin = QPointF(std::max(0.0, (1 - box.size.width()) * 0.5), std::max(0.0, (1 - box.size.height()) * 0.5));
    return box;
}

namespace {
// Moves the two edges that meet at the dragged corner independently of each other. A left or top
// edge changes both origin and size; a right or bottom edge changes the size only.
CropBox freeCornerDragged(const CropBox& start, CropCornerHandle handle, double dx, double dy)
{
    const double ox = start.origin.x(), oy = start.origin.y();
    const double sw = start.size.width(), sh = start.size.height();
    const double right = ox + sw, bottom = oy + sh;
    const double m = minimumSide;
    // Lower bound first, then the upper one: the opposite corner stays where it was.
    const auto leftEdge = [&] { return std::min(right - m, std::max(0.0, ox + dx)); };
    // With the bottom at 0.95, a drag far down stops the top edge at 0.87, which leaves the
    // minimum height of 0.08.
    const auto topEdge = [&] { return std::min(bottom - m, std::max(0.0, oy + dy)); };
    // The limit 1 - ox is the room to the photo's right edge, so the box cannot grow past it.
    const auto widthFromLeft = [&] { return std::min(1 - ox, std::max(m, sw + dx)); };
    const auto heightFromTop = [&] { return std::min(1 - oy, std::max(m, sh + dy)); };
    switch (handle) {
    case CropCornerHandle::TopLeft: {
        const double x = leftEdge(), y = topEdge();
        return {QPointF(x, y), QSizeF(right - x, bottom - y)};
    }
    case CropCornerHandle::TopRight: {
        const double y = topEdge();
        return {QPointF(ox, y), QSizeF(widthFromLeft(), bottom - y)};
    }
    case CropCornerHandle::BottomLeft: {
        const double x = leftEdge();
        return {QPointF(x, oy), QSizeF(right - x, heightFromTop())};
    }
    case CropCornerHandle::BottomRight:
        break;
    }
    return {QPointF(ox, oy), QSizeF(widthFromLeft(), heightFromTop())};
}

// Scales the start box by one factor about the corner opposite the handle. The ratio is between
// fractions, not pixels, but holding it also holds the pixel ratio because the photo's size is
// fixed during the drag.
CropBox lockedCornerDragged(const CropBox& start, CropCornerHandle handle, double dx, double dy)
{
    const double ox = start.origin.x(), oy = start.origin.y();
    const double sw = start.size.width(), sh = start.size.height();
    const double right = ox + sw, bottom = oy + sh;
    const double ratio = std::max(sw / sh, minimumLockedRatio);
    const bool left = handle == CropCornerHandle::TopLeft || handle == CropCornerHandle::BottomLeft;
    const bool top = handle == CropCornerHandle::TopLeft || handle == CropCornerHandle::TopRight;
    // A left handle widens the box when dragged left, hence the minus sign; the top handles do the
    // same for the height.
    const double kx = (left ? sw - dx : sw + dx) / sw;
    const double ky = (top ? sh - dy : sh + dy) / sh;
    const double widthLimit = left ? right : 1 - ox;
    const double heightLimit = top ? bottom : 1 - oy;
    // The axis that grows more (or shrinks less) decides.
    const double k = std::max(kx, ky);
    // From a 0.4 × 0.4 box, a drag that adds 0.1 to the width alone gives factors 1.25 and 1, so
    // the box becomes 0.5 × 0.5, if there is room.
    double w = std::min(widthLimit, k * sw);
    double h = w / ratio;
    // When the height runs out of room it sets the width instead: with a limit of 0.45 the box
    // above ends at 0.45 × 0.45. This only narrows the box, so the width limit still holds.
    if (h > heightLimit) {
        w = heightLimit * ratio;
        h = heightLimit;
    }
    // A result under the minimum on either side, or NaN, gives the start box back, because
    // clamping one side alone would break the ratio.
    if (!(w >= minimumSide) || !(h >= minimumSide))
        return start;
    return {QPointF(left ? right - w : ox, top ? bottom - h : oy), QSizeF(w, h)};
}
} // namespace

std::optional<CropBox> cornerDragged(const CropBox& start, CropCornerHandle handle, const QSizeF& translation,
                                     const QSizeF& renderedSize, bool keepsAspectRatio)
{
    if (!(renderedSize.width() > 0) || !(renderedSize.height() > 0))
        return std::nullopt;
    // Turns points into fractions of the photo: 40 points on a picture drawn 800 wide is 0.05.
    const double dx = translation.width() / renderedSize.width();
    const double dy = translation.height() / renderedSize.height();
    return keepsAspectRatio ? lockedCornerDragged(start, handle, dx, dy) : freeCornerDragged(start, handle, dx, dy);
}

QPointF movedOrigin(const CropBox& box, const QPointF& startOrigin, const QSizeF& translation, const QSizeF& zoomedSize)
{
    const double x = startOrigin.x() + translation.width() / zoomedSize.width();
    const double y = startOrigin.y() + translation.height() / zoomedSize.height();
    // The upper bound depends on the box's size: a box 0.9 wide can start no further right than
    // 0.1. Only the origin is returned, so a move never resizes the box.
    return QPointF(std::min(std::max(x, 0.0), 1 - box.size.width()), std::min(std::max(y, 0.0), 1 - box.size.height()));
}

CropPreviewLayout layout(const QSizeF& areaSize, const QSizeF& imageSize, double zoomScale, const QSizeF& panOffset,
                         const CropBox& box)
{
    const double bw = areaSize.width(), bh = areaSize.height();
    // The lower bounds keep an empty photo or area from causing a division by zero here or in the
    // fit below.
    const double imageAspect = std::max(imageSize.width() / std::max(imageSize.height(), 1.0), 0.001);
    const double areaAspect = std::max(bw / std::max(bh, 1.0), 0.001);
    CropPreviewLayout result;
    // The side that fills the area first decides: a 3000 × 4000 photo in a 400 × 300 area is
    // limited by height and fits as 225 × 300.
    result.fittedSize = imageAspect > areaAspect ? QSizeF(bw, bw / imageAspect) : QSizeF(bh * imageAspect, bh);
    result.zoomedSize = QSizeF(std::max(result.fittedSize.width() * zoomScale, minimumZoomedSide),
                               std::max(result.fittedSize.height() * zoomScale, minimumZoomedSide));
    const double zw = result.zoomedSize.width(), zh = result.zoomedSize.height();
    // Zoom grows the picture about its own centre, and the pan shifts that centre from the middle
    // of the area.
    const QPointF centre(bw * 0.5 + panOffset.width(), bh * 0.5 + panOffset.height());
    result.imageRect = QRectF(centre.x() - zw * 0.5, centre.y() - zh * 0.5, zw, zh);
    // The minimum applies to the drawn rectangle only. A tiny box is shown at 20 points per side
    // while its fractions stay as they are.
    result.cropRect = QRectF(
        result.imageRect.left() + box.origin.x() * zw, result.imageRect.top() + box.origin.y() * zh,
        std::max(box.size.width() * zw, minimumCropRectSide), std::max(box.size.height() * zh, minimumCropRectSide));
    const QRectF& c = result.cropRect;
    // This order must match CropCornerHandle, because handleAt() casts the array index to that
    // type.
    result.handles = {c.topLeft(), c.topRight(), c.bottomLeft(), c.bottomRight()};
    return result;
}

QSizeF clampedPan(const QSizeF& panOffset, const QSizeF& zoomedSize, const QSizeF& areaSize, double slack)
{
    // A picture 800 wide in an area of 400 with a slack of 50 may move 250 points either way. One
    // 300 wide gets a limit of 0 and returns to the centre. The floor at 0 also keeps clamp's
    // lower bound from exceeding its upper one.
    const double limitX = std::max(0.0, (zoomedSize.width() - areaSize.width()) * 0.5 + slack);
    const double limitY = std::max(0.0, (zoomedSize.height() - areaSize.height()) * 0.5 + slack);
    return QSizeF(std::clamp(panOffset.width(), -limitX, limitX), std::clamp(panOffset.height(), -limitY, limitY));
}

std::optional<double> pixelRatio(const CropBox& box, const QSizeF& imageSize)
{
    if (!(imageSize.width() > 0) || !(imageSize.height() > 0))
        return std::nullopt;
    const double cw = box.size.width() * imageSize.width();
    const double ch = box.size.height() * imageSize.height();
    // Dividing only from one pixel up avoids a near-zero divisor for very flat boxes.
    const double ratio = ch >= 1 ? cw / ch : cw;
    return std::max(ratio, minimumLockedRatio);
}

std::optional<QSize> pixelSize(const CropBox& box, const QSizeF& imageSize)
{
    if (!(imageSize.width() > 0) || !(imageSize.height() > 0))
        return std::nullopt;
    // The box lies inside the image, so each side fits the image's own (int) size.
    const auto side = [](double fraction, double length) {
        // Half of 1001 pixels is 500.5 and rounds to 501; a share that rounds to 0 still gives 1.
        return int(std::max(1.0, std::round(std::clamp(fraction, 0.0, 1.0) * length)));
    };
    return QSize(side(box.size.width(), imageSize.width()), side(box.size.height(), imageSize.height()));
}

QString zoomPercentText(double zoomScale)
{
    // Only %1 is a placeholder; the second percent sign stays in the text.
    return QStringLiteral("%1%").arg(qint64(std::round(zoomScale * 100)));
}

std::optional<CropCornerHandle> handleAt(const CropPreviewLayout& layout, const QPointF& point, double hitSide)
{
    const double halfHitSide = hitSide * 0.5;
    // Searches from the last handle back to the first. On a small box the hit squares overlap, and
    // a point inside all four goes to the bottom right handle.
    for (int i = 3; i >= 0; --i) {
        const QPointF& centre = layout.handles[size_t(i)];
        // Points exactly on the edge of the square count as hits.
        if (std::abs(point.x() - centre.x()) <= halfHitSide && std::abs(point.y() - centre.y()) <= halfHitSide)
            return CropCornerHandle(i);
    }
    return std::nullopt;
}
} // namespace CropGeometry
