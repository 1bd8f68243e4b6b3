/*
 * Builds annotation layers, compares them by shared payload and measures them on a picture of a
 * given size. The factories put their arguments unchanged into an immutable shared payload;
 * fractions become picture units only in pixelBounds and affineTransform. Those two work together:
 * the bounds of a transformed layer are its inner bounds mapped through affineTransform, which
 * takes its pivot from the bounds of the base layer. The recursion ends there, because a base
 * layer is not a wrapper. AnnotationSizes supplies the widths and radii, which grow with the
 * picture above a minimum.
 */
#include "Features/Enhancement/Annotation/AnnotationLayer.h"

#include "Core/Services/MarkupFont.h"

#include <algorithm>
#include <cmath>

namespace {

QPointF annotationUnits(const QPointF& point, const QSizeF& size)
{
    return {point.x() * size.width(), point.y() * size.height()};
}

// Normalising first turns a rectangle dragged leftwards or upwards into one with positive sides.
// On a 1000 × 500 picture, x 0.6, y 0.2, width -0.2, height 0.3 becomes x 400, y 100, width 200,
// height 150.
QRectF annotationUnits(const QRectF& rect, const QSizeF& size)
{
    const QRectF r = rect.normalized();
    return {r.x() * size.width(), r.y() * size.height(), r.width() * size.width(), r.height() * size.height()};
}

QRectF squareAround(const QPointF& centre, double radius)
{
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

} // namespace

// An inner layer that is already transformed is nested, not merged; pass baseLayer() to replace a
// transform instead of stacking one.
AnnotationLayer AnnotationLayer::transformed(AnnotationLayer inner, AnnotationTransform transform)
{
    return AnnotationLayer(std::make_shared<const Transformed>(Transformed{std::move(inner), transform}));
}

AnnotationLayer AnnotationLayer::arrow(QPointF start, QPointF end, QColor color, double strokeScale)
{
    return AnnotationLayer(std::make_shared<const Arrow>(Arrow{start, end, color, strokeScale}));
}

AnnotationLayer AnnotationLayer::rectangle(QRectF rect, QColor color, double strokeScale)
{
    return AnnotationLayer(std::make_shared<const Rectangle>(Rectangle{rect, color, strokeScale}));
}

AnnotationLayer AnnotationLayer::highlight(QList<QPointF> points, QColor color, double strokeScale)
{
    return AnnotationLayer(std::make_shared<const Highlight>(Highlight{std::move(points), color, strokeScale}));
}

AnnotationLayer AnnotationLayer::text(QString string, QPointF point, QColor color)
{
    return AnnotationLayer(std::make_shared<const Text>(Text{std::move(string), point, color}));
}

AnnotationLayer AnnotationLayer::mosaic(QRectF rect)
{
    return AnnotationLayer(std::make_shared<const Mosaic>(Mosaic{rect}));
}

AnnotationLayer AnnotationLayer::number(int number, QPointF center, QColor color)
{
    return AnnotationLayer(std::make_shared<const Number>(Number{number, center, color}));
}

// Radius and zoom are stored as given. The minimum radius is applied when the layer is measured,
// so the stored value can be smaller than the lens shown.
AnnotationLayer AnnotationLayer::magnifier(QPointF center, double radius, double zoomScale, QColor color)
{
    return AnnotationLayer(std::make_shared<const Magnifier>(Magnifier{center, radius, zoomScale, color}));
}

// Compares identity, not content: two arrows built separately from equal values do not share a
// payload.
bool AnnotationLayer::sharesPayloadWith(const AnnotationLayer& other) const
{
    // With the kinds known to match, the get_if below cannot return null and may be dereferenced.
    if (m_payload.index() != other.m_payload.index())
        return false;
    return std::visit(
        [&other](const auto& box) {
            using Box = std::decay_t<decltype(box)>;
            return box == *std::get_if<Box>(&other.m_payload);
        },
        m_payload);
}

// The default of -1 matches no index, so every layer is compared. The sizes must agree even when
// one index is left out, so an added or removed layer always counts as a difference.
bool AnnotationLayer::sameLayers(const QList<AnnotationLayer>& a, const QList<AnnotationLayer>& b, qsizetype except)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (i != except && !a[i].sharesPayloadWith(b[i]))
            return false;
    return true;
}

AnnotationLayer AnnotationLayer::baseLayer() const
{
    // The walk needs no copies, since the chain of shared payloads stays alive through this layer;
    // only the result is copied.
    const AnnotationLayer* layer = this;
    while (const Transformed* wrapper = layer->as<Transformed>())
        layer = &wrapper->inner;
    return *layer;
}

AnnotationTransform AnnotationLayer::transform() const
{
    if (const Transformed* wrapper = as<Transformed>())
        return wrapper->transform;
    return {};
}

QRectF AnnotationLayer::pixelBounds(const QSizeF& imageSize) const
{
    const double width = imageSize.width();
    // kind() is the index of the variant's active alternative. The order of Kind and of the
    // alternatives in Payload must match, or as<>() returns null in a case below.
    switch (kind()) {
    case Kind::Transformed:
        // mapRect returns the upright box around the turned corners, so it can be larger than the
        // shape: a 100 × 50 box turned by 45° measures about 106 × 106.
        return affineTransform(imageSize).mapRect(as<Transformed>()->inner.pixelBounds(imageSize));
    case Kind::Arrow: {
        const Arrow& a = *as<Arrow>();
        const QPointF start = annotationUnits(a.start, imageSize);
        const QPointF end = annotationUnits(a.end, imageSize);
        // The box grows by a full line width on each side. At width 1400 and stroke scale 1 that
        // is 10, so an arrow from (100, 100) to (300, 100) gets a box at (90, 90) of 220 × 20.
        const double grow = AnnotationSizes::arrowLineWidth(width, a.strokeScale);
        return QRectF(QPointF(std::min(start.x(), end.x()), std::min(start.y(), end.y())),
                      QPointF(std::max(start.x(), end.x()), std::max(start.y(), end.y())))
            .adjusted(-grow, -grow, grow, grow);
    }
    case Kind::Rectangle:
        // The outline's thickness is not added; the box is the rectangle's own edge.
        return annotationUnits(as<Rectangle>()->rect, imageSize);
    case Kind::Mosaic:
        return annotationUnits(as<Mosaic>()->rect, imageSize);
    case Kind::Highlight: {
        const Highlight& h = *as<Highlight>();
        QRectF box;
        // Without this test an empty stroke would leave the infinite start values in the box.
        if (!h.points.isEmpty()) {
            double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
            for (const QPointF& p : h.points) {
                const QPointF u = annotationUnits(p, imageSize);
                left = std::min(left, u.x());
                top = std::min(top, u.y());
                right = std::max(right, u.x());
                bottom = std::max(bottom, u.y());
            }
            box = QRectF(QPointF(left, top), QPointF(right, bottom));
        }
        // Half the stroke lies on each side of the path. A single point at width 700 and scale 1
        // gives a 20 × 20 box.
        const double grow = AnnotationSizes::highlightLineWidth(width, h.strokeScale) / 2;
        return box.adjusted(-grow, -grow, grow, grow);
    }
    case Kind::Text: {
        const Text& t = *as<Text>();
        return {annotationUnits(t.point, imageSize),
                MarkupFont::textSize(t.string, AnnotationSizes::textFontSize(width))};
    }
    case Kind::Number:
        return squareAround(annotationUnits(as<Number>()->center, imageSize), AnnotationSizes::badgeRadius(width));
    case Kind::Magnifier: {
        const Magnifier& m = *as<Magnifier>();
        return squareAround(annotationUnits(m.center, imageSize), AnnotationSizes::lensRadius(m.radius, imageSize));
    }
    }
    return {};
}

QTransform AnnotationLayer::affineTransform(const QSizeF& imageSize) const
{
    const Transformed* wrapper = as<Transformed>();
    if (!wrapper)
        return {};
    // The pivot comes from the untransformed base layer, so it stays put while the layer is moved,
    // scaled or turned. With the centre at (200, 100), a translation of 0.1 across a width of
    // 1000, scale 2 and no rotation, (210, 100) goes to (10, 0), then (20, 0), then (320, 100).
    const QPointF centre = baseLayer().pixelBounds(imageSize).center();
    const AnnotationTransform& t = wrapper->transform;
    // Points are moved so the centre is the origin, scaled, turned, then moved to the centre
    // plus the translation (QTransform applies the last call first).
    return QTransform()
        .translate(centre.x() + t.translation.x() * imageSize.width(),
                   centre.y() + t.translation.y() * imageSize.height())
        .rotateRadians(t.rotation)
        .scale(t.scale, t.scale)
        .translate(-centre.x(), -centre.y());
}

namespace AnnotationSizes {

// The minimum applies before the stroke scale, so a scale below 1 can go under it: width 700 gives
// 5, and scale 0.5 makes that 2.5.
double arrowLineWidth(double width, double strokeScale)
{
    return std::max(width / 140, 5.0) * strokeScale;
}
// Takes no stroke scale, so the head keeps its length when the line gets thicker. The minimum
// holds up to a width of 840.
double arrowHeadLength(double width)
{
    return std::max(width / 35, 24.0);
}
double rectangleLineWidth(double width, double strokeScale)
{
    return std::max(width / 160, 4.0) * strokeScale;
}
double highlightLineWidth(double width, double strokeScale)
{
    return std::max(width / 35, 18.0) * strokeScale;
}
double textFontSize(double width)
{
    return std::max(width / 24, 26.0);
}
double badgeRadius(double width)
{
    return std::max(width / 30, 22.0);
}

// On a 1000 × 500 picture a radius of 0.12 gives 60, while 0.04 would give 20 and is raised to 24.
double lensRadius(double radius, const QSizeF& imageSize)
{
    return std::max(radius * std::min(imageSize.width(), imageSize.height()), 24.0);
}

// Limits both ends: 0.5 becomes 1.2 and 8 becomes 5.
double lensZoom(double zoomScale)
{
    return std::min(std::max(zoomScale, 1.2), 5.0);
}

double lensRingWidth(const QSizeF& imageSize)
{
    return std::max(std::min(imageSize.width(), imageSize.height()) / 50, 6.0);
}

// The minimum of 16 holds until the shorter side passes 720; at 1080 a block is 24.
double mosaicBlock(const QSizeF& imageSize)
{
    return std::max(std::min(imageSize.width(), imageSize.height()) / 45, 16.0);
}

} // namespace AnnotationSizes
