/*
 * Draws annotation layers over a picture, both for a live painter and for an exported JPEG. Layer
 * positions are fractions of the picture and are turned into picture units at drawing time, so the
 * same layers fit whatever size is passed in. Mosaics and lenses show pixels of the picture, so
 * they are first worked out as shapes. Those shapes serve the drawing as well as the list of
 * source areas that render() sets aside before it paints over the picture. Other layers are drawn
 * with plain painter calls, under the layer's transform where it has one.
 */
#include "Features/Enhancement/Annotation/ImageAnnotationService.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ImageMosaic.h"
#include "Core/Services/MarkupFont.h"
#include "Core/Services/ProcessingError.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>

#include <cmath>
#include <optional>

namespace {

// Outlines keep sharp mitred corners up to ten line widths long, then bevel them.
constexpr double kAnnotationMiterLimit = 10;
// The lens shadow: offset down and blur, in picture units.
constexpr double kLensShadowOffset = 4;
constexpr double kLensShadowBlur = 10;
// The text outline: a share of the font size, in black at 40 %.
constexpr double kTextOutlineShare = 0.02;
constexpr double kTextOutlineOpacity = 0.4;
constexpr double kHighlightOpacity = 0.45;

// On a picture of 4000 by 3000 the point (0.5, 0.25) becomes (2000, 750).
QPointF annotationPoint(const QPointF& point, const QSizeF& size)
{
    return {point.x() * size.width(), point.y() * size.height()};
}

QRectF annotationRect(const QRectF& rect, const QSizeF& size)
{
    // A rectangle dragged up or to the left has a negative width or height; normalizing swaps its
    // edges so that the later size checks hold.
    const QRectF r = rect.normalized();
    return {r.x() * size.width(), r.y() * size.height(), r.width() * size.width(), r.height() * size.height()};
}

// Device pixels per user unit of the painter (the zoom of the screen's canvas, 1 at export).
double annotationDeviceScale(const QPainter& painter)
{
    const QTransform m = painter.deviceTransform();
    // The root of the determinant gives the scale whatever the rotation: a plain zoom of 2 and the
    // same zoom turned by 90 degrees both give 2. Taking the absolute value covers mirrored
    // painters.
    return std::sqrt(std::abs(m.m11() * m.m22() - m.m12() * m.m21()));
}

// What a mosaic covers: its area (whole units, on the picture), its blocks and, when it is
// turned or scaled, the shape it is clipped to.
struct AnnotationMosaicShape {
    QRectF area;
    QSize grid;
    double block = 16;
    std::optional<QPainterPath> clip;
};

// An empty answer has two meanings: the layer is no mosaic, or it is one with no area on the
// picture. Callers that go on to other kinds have to tell these apart, as annotationDrawLayer()
// does for wrapped layers.
std::optional<AnnotationMosaicShape> annotationMosaicShape(const AnnotationLayer& layer, const QSizeF& size)
{
    AnnotationMosaicShape shape;
    QRectF area;
    if (const auto* mosaic = layer.as<AnnotationLayer::Mosaic>()) {
        area = annotationRect(mosaic->rect, size);
    } else if (const auto* wrapper = layer.as<AnnotationLayer::Transformed>()) {
        const auto* inner = wrapper->inner.as<AnnotationLayer::Mosaic>();
        if (!inner)
            return std::nullopt;
        // The corners are mapped to a polygon that becomes the clip, and its upright bounding box
        // becomes the area to fill. A square of 100 turned by 45 degrees needs an area about 141
        // wide.
        const QPolygonF turned = layer.affineTransform(size).map(QPolygonF(annotationRect(inner->rect, size)));
        QPainterPath clip;
        clip.addPolygon(turned);
        clip.closeSubpath();
        shape.clip = clip;
        area = turned.boundingRect();
    } else {
        return std::nullopt;
    }
    // Rounding and the block count below mean nothing for infinite or undefined values, so such a
    // layer is dropped here.
    if (!std::isfinite(area.x()) || !std::isfinite(area.y()) || !std::isfinite(area.width())
        || !std::isfinite(area.height()))
        return std::nullopt;
    // Whole units, then only the part on the picture.
    const QRectF whole(QPointF(std::floor(area.left()), std::floor(area.top())),
                       QPointF(std::ceil(area.right()), std::ceil(area.bottom())));
    // Edges at 10.4 and 50.2 widen to 10 and 51, so pixels covered in part are included. A mosaic
    // wholly outside the picture leaves an empty area and is turned away by the next check.
    shape.area = whole.intersected(QRectF(QPointF(0, 0), size));
    if (!(shape.area.width() > 0) || !(shape.area.height() > 0))
        return std::nullopt;
    // The block size depends on the picture and not on the layer, so large, small and scaled
    // mosaics on one picture have equal blocks.
    shape.block = AnnotationSizes::mosaicBlock(size);
    shape.grid = ImageMosaic::gridSize(shape.area.size(), shape.block);
    return shape;
}

// A lens: centre and radius in picture units, magnification, turn and colour.
struct AnnotationLensShape {
    QPointF centre;
    double radius = 24;
    double zoom = 2;
    double angle = 0;
    QColor color;
    // The part of the picture the lens shows.
    QRectF sourceArea() const
    {
        // With radius 120 and zoom 2 the reach is 60, so a square of 120 units of the picture
        // fills a lens 240 wide.
        const double reach = radius / zoom;
        return {centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach};
    }
};

std::optional<AnnotationLensShape> annotationLensShape(const AnnotationLayer& layer, const QSizeF& size)
{
    if (const auto* lens = layer.as<AnnotationLayer::Magnifier>())
        return AnnotationLensShape{annotationPoint(lens->center, size), AnnotationSizes::lensRadius(lens->radius, size),
                                   AnnotationSizes::lensZoom(lens->zoomScale), 0, lens->color};
    // The transform's scale goes into the radius but not into the zoom. A lens of radius 100 at
    // zoom 2, scaled by 1.5, therefore shows 75 units either side of its centre instead of 50, at
    // the same magnification.
    const auto* wrapper = layer.as<AnnotationLayer::Transformed>();
    const auto* inner = wrapper ? wrapper->inner.as<AnnotationLayer::Magnifier>() : nullptr;
    if (!inner)
        return std::nullopt;
    // The lens keeps its ring widths and magnification; only its place, size and turn follow.
    return AnnotationLensShape{layer.affineTransform(size).map(annotationPoint(inner->center, size)),
                               wrapper->transform.scale * AnnotationSizes::lensRadius(inner->radius, size),
                               AnnotationSizes::lensZoom(inner->zoomScale), wrapper->transform.rotation, inner->color};
}

void annotationDrawMosaic(const AnnotationMosaicShape& shape, const AnnotationPicture& source, QPainter& painter)
{
    // Asks with the same area, grid and block that annotationCollectNeeds() reports, since both
    // take them from annotationMosaicShape(). Without a grid nothing is drawn.
    const QImage grid = source.mosaicGrid(shape.area, shape.grid, shape.block);
    if (grid.isNull())
        return;
    painter.save();
    // Intersecting keeps a clip the caller has already set; replacing it could let the mosaic
    // paint outside that region.
    if (shape.clip)
        painter.setClipPath(*shape.clip, Qt::IntersectClip);
    ImageMosaic::draw(painter, grid, shape.area);
    painter.restore();
}

void annotationDrawLens(const AnnotationLensShape& lens, const AnnotationPicture& source, QPainter& painter,
                        const QSizeF& size)
{
    // Written as a negated comparison so that an undefined radius is turned away along with zero
    // and negative ones.
    if (!(lens.radius > 0) || !std::isfinite(lens.radius))
        return;
    const QRectF circle(lens.centre.x() - lens.radius, lens.centre.y() - lens.radius, 2 * lens.radius, 2 * lens.radius);
    const double deviceScale = annotationDeviceScale(painter);
    // The shadow under the white disc: a blurred disc made at the device's own resolution.
    const QImage shadow = source.shadowMask(lens.radius * deviceScale, kLensShadowBlur / 2 * deviceScale);
    if (!shadow.isNull()) {
        // The place is mapped to device pixels before the transform is reset, so the offset grows
        // with the canvas zoom. The mask is already at device resolution and is drawn unscaled,
        // centred on that place.
        const QPointF centre = painter.deviceTransform().map(lens.centre + QPointF(0, kLensShadowOffset));
        painter.save();
        painter.resetTransform();
        painter.drawImage(centre - QPointF(shadow.width() / 2.0, shadow.height() / 2.0), shadow);
        painter.restore();
    }
    // The white disc stays visible wherever the picture patch drawn next does not cover the lens.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(circle);

    // The second value is the number of device pixels one picture unit fills inside the lens: a
    // canvas at 0.25 with a lens zoom of 2 gives 0.5.
    const AnnotationPicture::Patch patch = source.lensSource(lens.sourceArea(), deviceScale * lens.zoom);
    if (!patch.image.isNull()) {
        painter.save();
        QPainterPath disc;
        disc.addEllipse(circle);
        // The clip is set before the turn and the zoom, so it keeps the lens's own size; set
        // later, it would be magnified with the content.
        painter.setClipPath(disc, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // These steps turn and enlarge the picture about the lens centre, which stays in place. At
        // zoom 2 and no turn, a point 10 units right of the centre lands 20 units right of it. The
        // painter takes degrees, while the layer keeps radians.
        painter.translate(lens.centre);
        painter.rotate(lens.angle * 180 / M_PI);
        painter.scale(lens.zoom, lens.zoom);
        painter.translate(-lens.centre);
        painter.drawImage(patch.rect, patch.image);
        painter.restore();
    }

    // The white ring is centred on the edge and the coloured line lies one ring width inside it.
    // With a ring of 8 the white reaches 4 units inwards and the 2 unit line runs from 7 to 9,
    // leaving a gap between them. A ring of 4 would give a line of 1, which is raised to 1.5.
    const double ring = AnnotationSizes::lensRingWidth(size);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, ring));
    painter.drawEllipse(circle);
    painter.setPen(QPen(lens.color, std::max(ring / 4, 1.5)));
    painter.drawEllipse(circle.adjusted(ring, ring, -ring, -ring));
}

// Fills `shape` in `color` at `opacity` as one translucent coat. The shape is first filled
// opaque into a picture of its own at the device's resolution, then laid over at that
// opacity: the same pixels as a translucent fill, at a fraction of the cost for the many
// overlapping pieces of a stroked outline.
void annotationFillTranslucent(QPainter& painter, const QPainterPath& shape, const QColor& color, double opacity)
{
    const QTransform device = painter.deviceTransform();
    const QRect reach(QPoint(0, 0), QSize(painter.device()->width(), painter.device()->height()));
    // One extra pixel on each side leaves room for smoothed edges. Cutting to the device keeps the
    // extra picture no larger than the target, however far the canvas is zoomed in.
    const QRect box = device.map(shape).boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1).intersected(reach);
    if (box.isEmpty())
        return;
    QImage coat(box.size(), QImage::Format_ARGB32_Premultiplied);
    if (coat.isNull())
        return;
    coat.fill(Qt::transparent);
    QPainter coatPainter(&coat);
    coatPainter.setRenderHint(QPainter::Antialiasing);
    // The shift comes after the device transform, so the box's top-left pixel falls on (0, 0) of
    // the coat.
    coatPainter.setTransform(device * QTransform::fromTranslate(-box.x(), -box.y()));
    QColor opaque = color;
    // The colour's own alpha is dropped here, so the translucency comes from `opacity` and the
    // painter alone.
    opaque.setAlpha(255);
    coatPainter.fillPath(shape, opaque);
    coatPainter.end();
    painter.save();
    // The coat is made of device pixels already; leaving the transform on would scale it a second
    // time.
    painter.resetTransform();
    // Multiplied instead of set, so a painter already at 0.5 lays a coat of 0.4 at 0.2.
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(box.topLeft(), coat);
    painter.restore();
}

QPen annotationOutlinePen(const QColor& color, double width, Qt::PenCapStyle cap)
{
    QPen pen(color, width, Qt::SolidLine, cap, Qt::MiterJoin);
    pen.setMiterLimit(kAnnotationMiterLimit);
    return pen;
}

// Leaves pen, brush and possibly the transform changed on the painter, so it relies on draw() to
// save and restore around it. A wrapped layer of an ordinary kind is drawn by calling this again
// for the inner one.
void annotationDrawLayer(const AnnotationLayer& layer, const AnnotationPicture& source, QPainter& painter,
                         const QSizeF& size)
{
    const double width = size.width();
    switch (layer.kind()) {
    case AnnotationLayer::Kind::Arrow: {
        const auto& a = *layer.as<AnnotationLayer::Arrow>();
        const QPointF start = annotationPoint(a.start, size);
        const QPointF end = annotationPoint(a.end, size);
        painter.setPen(
            annotationOutlinePen(a.color, AnnotationSizes::arrowLineWidth(width, a.strokeScale), Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(start, end);
        // An open V of two strokes at 30° either side of the shaft; its length ignores the
        // stroke scale.
        const double angle = std::atan2(end.y() - start.y(), end.x() - start.x());
        const double head = AnnotationSizes::arrowHeadLength(width);
        QPainterPath v;
        // For a shaft pointing right to (100, 50) and a head of 20, the strokes end near (82.7,
        // 60) and (82.7, 40). Both start at the tip, so they meet there.
        v.moveTo(end);
        v.lineTo(end.x() - head * std::cos(angle - M_PI / 6), end.y() - head * std::sin(angle - M_PI / 6));
        v.moveTo(end);
        v.lineTo(end.x() - head * std::cos(angle + M_PI / 6), end.y() - head * std::sin(angle + M_PI / 6));
        painter.drawPath(v);
        return;
    }
    case AnnotationLayer::Kind::Rectangle: {
        const auto& r = *layer.as<AnnotationLayer::Rectangle>();
        painter.setPen(
            annotationOutlinePen(r.color, AnnotationSizes::rectangleLineWidth(width, r.strokeScale), Qt::FlatCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(annotationRect(r.rect, size));
        return;
    }
    case AnnotationLayer::Kind::Highlight: {
        const auto& h = *layer.as<AnnotationLayer::Highlight>();
        // A highlight without points has no first point to start the path from.
        if (h.points.isEmpty())
            return;
        // One path stroked once, so the stroke's own overlaps are not darkened twice.
        QPainterPath path(annotationPoint(h.points.first(), size));
        for (qsizetype i = 1; i < h.points.size(); ++i)
            path.lineTo(annotationPoint(h.points[i], size));
        // The stroker takes width, cap and joins from the pen; the colour comes in with the fill.
        QPainterPathStroker stroker(
            annotationOutlinePen(h.color, AnnotationSizes::highlightLineWidth(width, h.strokeScale), Qt::RoundCap));
        annotationFillTranslucent(painter, stroker.createStroke(path), h.color, kHighlightOpacity);
        return;
    }
    case AnnotationLayer::Kind::Text: {
        const auto& t = *layer.as<AnnotationLayer::Text>();
        const double fontSize = AnnotationSizes::textFontSize(width);
        const QPointF topLeft = annotationPoint(t.point, size);
        // Filled glyphs, then their outline in translucent black.
        painter.setPen(t.color);
        MarkupFont::drawLines(painter, t.string, topLeft, fontSize);
        QPainterPathStroker stroker;
        // The stroke is centred on the glyph edge, so at a font size of 50 it is 1 unit wide, half
        // of it inside the letter.
        stroker.setWidth(kTextOutlineShare * fontSize);
        annotationFillTranslucent(painter, stroker.createStroke(MarkupFont::outline(t.string, topLeft, fontSize)),
                                  Qt::black, kTextOutlineOpacity);
        return;
    }
    case AnnotationLayer::Kind::Mosaic:
        if (const std::optional<AnnotationMosaicShape> shape = annotationMosaicShape(layer, size))
            annotationDrawMosaic(*shape, source, painter);
        return;
    case AnnotationLayer::Kind::Number: {
        const auto& n = *layer.as<AnnotationLayer::Number>();
        const double radius = AnnotationSizes::badgeRadius(width);
        const QPointF centre = annotationPoint(n.center, size);
        painter.setBrush(n.color);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawEllipse(centre, radius, radius);
        const QString label = QString::number(n.number);
        // The label's size follows the badge: a radius of 40 gives 44. drawLines() starts from the
        // top-left corner, so half the measured size is taken off the centre to put the digits in
        // the middle.
        const double labelSize = 1.1 * radius;
        const QSizeF measured = MarkupFont::textSize(label, labelSize);
        painter.setPen(Qt::white);
        MarkupFont::drawLines(painter, label, centre - QPointF(measured.width() / 2, measured.height() / 2), labelSize);
        return;
    }
    case AnnotationLayer::Kind::Magnifier:
        if (const std::optional<AnnotationLensShape> lens = annotationLensShape(layer, size))
            annotationDrawLens(*lens, source, painter, size);
        return;
    case AnnotationLayer::Kind::Transformed: {
        // Mosaics and lenses are tried before the general case, because the painter's transform
        // would turn and resize their blocks or ring as well.
        if (const std::optional<AnnotationMosaicShape> shape = annotationMosaicShape(layer, size)) {
            // Blocks stay upright and of their size; only the clip turns and scales.
            annotationDrawMosaic(*shape, source, painter);
        } else if (const std::optional<AnnotationLensShape> lens = annotationLensShape(layer, size)) {
            annotationDrawLens(*lens, source, painter, size);
        } else {
            const auto& wrapper = *layer.as<AnnotationLayer::Transformed>();
            if (wrapper.inner.kind() == AnnotationLayer::Kind::Mosaic
                || wrapper.inner.kind() == AnnotationLayer::Kind::Magnifier)
                return; // nothing of it lies on the picture
            // The flag adds the layer's transform to the present one. Replacing it would lose the
            // zoom and position of the canvas.
            painter.setTransform(layer.affineTransform(size), true);
            annotationDrawLayer(wrapper.inner, source, painter, size);
        }
        return;
    }
    }
}

// Works out its areas with the same shape functions as the drawing, so what is set aside matches
// what is asked for later. If drawing starts to read other source pixels, this has to report them
// too.
void annotationCollectNeeds(const AnnotationLayer& layer, const QSizeF& size,
                            QList<AnnotationPicture::MosaicNeed>& mosaics, QList<QRectF>& lensAreas)
{
    if (const std::optional<AnnotationMosaicShape> shape = annotationMosaicShape(layer, size))
        mosaics.append({shape->area, shape->grid, shape->block});
    else if (const std::optional<AnnotationLensShape> lens = annotationLensShape(layer, size))
        lensAreas.append(lens->sourceArea());
    else if (const auto* wrapper = layer.as<AnnotationLayer::Transformed>())
        annotationCollectNeeds(wrapper->inner, size, mosaics, lensAreas);
}

} // namespace

ImageAnnotationService::ImageAnnotationService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

void ImageAnnotationService::draw(const AnnotationLayer& layer, const AnnotationPicture& source, QPainter& painter,
                                  const QSizeF& size)
{
    // Keeps each layer's pen, brush, clip and transform from reaching the next one.
    painter.save();
    annotationDrawLayer(layer, source, painter, size);
    painter.restore();
}

void ImageAnnotationService::drawLayers(const QList<AnnotationLayer>& layers, const AnnotationPicture& source,
                                        QPainter& painter, const QSizeF& size)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // List order is stacking order: later layers cover earlier ones. The hints set above carry
    // over into the state that draw() saves.
    for (const AnnotationLayer& layer : layers)
        draw(layer, source, painter, size);
    painter.restore();
}

// Adds to both lists without clearing them, so the caller passes empty ones for a fresh answer.
void ImageAnnotationService::sourceNeeds(const QList<AnnotationLayer>& layers, const QSizeF& size,
                                         QList<AnnotationPicture::MosaicNeed>& mosaics, QList<QRectF>& lensAreas)
{
    for (const AnnotationLayer& layer : layers)
        annotationCollectNeeds(layer, size, mosaics, lensAreas);
}

QImage ImageAnnotationService::renderImage(const QImage& source, const QList<AnnotationLayer>& layers)
{
    const AnnotationPicture picture(source);
    // Layers are painted into a copy, so lenses and mosaics keep reading the unmarked source even
    // when they lie over other layers.
    QImage output = picture.image().copy();
    if (output.isNull())
        return output;
    MarkupFont::makeDrawable(output);
    QPainter painter(&output);
    drawLayers(layers, picture, painter, QSizeF(output.size()));
    // The painter has to finish before the image it paints on is handed out.
    painter.end();
    return output;
}

// Exceptions are not caught here, so a failed read or write reaches the caller instead of a path.
QString ImageAnnotationService::render(const QString& path, const QList<AnnotationLayer>& layers) const
{
    QImage image = ImageFileRenderer::normalizedImage(path);
    // Read now because the image is moved into the picture below.
    const QSizeF size(image.size());
    {
        // The inner block ends the picture's life before the file is written, so its copies are
        // not held during encoding.
        AnnotationPicture picture(std::move(image));
        // The pixels lenses and mosaics show are copied first; then the layers are drawn into
        // the picture's own pixels, so no second full-size copy is held.
        QList<AnnotationPicture::MosaicNeed> mosaics;
        QList<QRectF> lensAreas;
        sourceNeeds(layers, size, mosaics, lensAreas);
        image = picture.image();
        // Has to come after the needs are collected and before painting starts. QImage shares its
        // pixels, so painting while the picture still held them would first copy the whole image.
        picture.keep(mosaics, lensAreas);
        MarkupFont::makeDrawable(image);
        QPainter painter(&image);
        drawLayers(layers, picture, painter, size);
        painter.end();
    }
    const QString output = m_exporter.uniqueFilePath(outputWord, QStringLiteral("jpg"));
    // JPEG stores no transparency, which costs nothing here because the normalized picture is
    // opaque.
    ImageFileWriter::write(image, StillImageFormat::Jpeg, jpegQuality, output);
    return output;
}
