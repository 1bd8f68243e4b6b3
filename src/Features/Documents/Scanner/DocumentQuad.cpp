/*
 * Builds, measures and turns four-cornered outlines in normalised picture coordinates. Each
 * operation returns a new value and leaves its quad as it was. The measures walk the corners in
 * the order top-left, top-right, bottom-right, bottom-left, so their results depend on the corners
 * being stored in that order round the outline.
 */
#include "Features/Documents/Scanner/DocumentQuad.h"

#include "Platform/Vision/RectangleObservation.h"

#include <algorithm>
#include <cmath>

namespace {

double cross(const QPointF& a, const QPointF& b)
{
    return a.x() * b.y() - a.y() * b.x();
}

double clampedCoordinate(double value)
{
    // The test comes first because min and max would let a NaN through in this argument order.
    // Infinities end at 0 or 1.
    return std::isnan(value) ? 0.0 : std::max(std::min(value, 1.0), 0.0);
}

} // namespace

bool operator==(const DocumentQuad& a, const DocumentQuad& b)
{
    const auto same = [](const QPointF& p, const QPointF& q) { return p.x() == q.x() && p.y() == q.y(); };
    return same(a.topLeft, b.topLeft) && same(a.topRight, b.topRight) && same(a.bottomRight, b.bottomRight)
           && same(a.bottomLeft, b.bottomLeft);
}

DocumentQuad DocumentQuad::fullImage()
{
    return {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)};
}

DocumentQuad DocumentQuad::defaultInset(double margin)
{
    // The upper limit of 0.4 leaves at least a fifth of each side (1 − 2 · 0.4), so the outline
    // cannot collapse or turn inside out.
    const double m = std::isnan(margin) ? 0.01 : std::max(std::min(margin, 0.4), 0.01);
    return {QPointF(m, m), QPointF(1 - m, m), QPointF(1 - m, 1 - m), QPointF(m, 1 - m)};
}

DocumentQuad DocumentQuad::fromVision(const RectangleObservation& observation)
{
    const auto flip = [](const QPointF& p) { return QPointF(p.x(), 1 - p.y()); };
    return {flip(observation.topLeft), flip(observation.topRight), flip(observation.bottomRight),
            flip(observation.bottomLeft)};
}

DocumentQuad DocumentQuad::clamped() const
{
    const auto clamp = [](const QPointF& p) { return QPointF(clampedCoordinate(p.x()), clampedCoordinate(p.y())); };
    return {clamp(topLeft), clamp(topRight), clamp(bottomRight), clamp(bottomLeft)};
}

bool DocumentQuad::isConvex() const
{
    const QPointF e1 = topRight - topLeft;
    const QPointF e2 = bottomRight - topRight;
    const QPointF e3 = bottomLeft - bottomRight;
    const QPointF e4 = topLeft - bottomLeft;
    // Each product tells which way the outline bends at one corner; mixed signs mean a dent or
    // crossing edges. Products scale with edge lengths, so a tiny quad fails as well: a square of
    // side 0.005 gives 0.000025, below epsilon.
    const double c[] = {cross(e1, e2), cross(e2, e3), cross(e3, e4), cross(e4, e1)};
    constexpr double epsilon = 0.0001;
    return std::all_of(std::begin(c), std::end(c), [](double v) { return v > epsilon; })
           || std::all_of(std::begin(c), std::end(c), [](double v) { return v < -epsilon; });
}

double DocumentQuad::areaRatio() const
{
    const QPointF corners[] = {topLeft, topRight, bottomRight, bottomLeft};
    double sum = 0;
    // The modulo joins the last corner to the first. For fullImage the terms are 0, 1, 1 and 0,
    // and half their sum is 1; the absolute value below makes the direction of travel irrelevant.
    for (int i = 0; i < 4; ++i)
        sum += cross(corners[i], corners[(i + 1) % 4]);
    return std::abs(sum) / 2;
}

double DocumentQuad::aspectRatio() const
{
    const double top = std::hypot(topRight.x() - topLeft.x(), topRight.y() - topLeft.y());
    const double left = std::hypot(bottomLeft.x() - topLeft.x(), bottomLeft.y() - topLeft.y());
    return left == 0 ? 0 : top / left;
}

double DocumentQuad::aspectRatio(const QSizeF& picture) const
{
    const double w = picture.width(), h = picture.height();
    // Each axis is scaled before the length is taken, as a slanted edge mixes both. The full quad
    // of a 4000 × 3000 picture gives 4/3 here, but 1 in normalised units.
    const double top = std::hypot((topRight.x() - topLeft.x()) * w, (topRight.y() - topLeft.y()) * h);
    const double left = std::hypot((bottomLeft.x() - topLeft.x()) * w, (bottomLeft.y() - topLeft.y()) * h);
    return left == 0 ? 0 : top / left;
}

DocumentQuad DocumentQuad::rotatedClockwise() const
{
    const auto turn = [](const QPointF& p) { return QPointF(1 - p.y(), p.x()); };
    // The old bottom-left corner becomes the new top-left: (0, 1) turns to (0, 0). Without this
    // shift the names would no longer match the places on screen.
    return {turn(bottomLeft), turn(topLeft), turn(topRight), turn(bottomRight)};
}
