/*
 * Paints the canvas by two routes, chosen by whether the model reports a dragged layer. Without a
 * drag, a whole frame is drawn or the last one handed back; with one, two kept pictures are joined
 * around the dragged layer. The picture and layers are drawn under a transform that takes picture
 * units to frame pixels, while the selection is placed in frame pixels directly. Both routes draw
 * with the frame's ratio at 1 and set the real ratio last. The kept images, the layer list and the
 * view they were drawn for must change together, since cacheHolds() judges the images by the other
 * two.
 */
#include "Features/Enhancement/Annotation/AnnotationCanvasPainter.h"

#include "Core/Services/MarkupFont.h"
#include "Features/Enhancement/Annotation/AnnotationCanvasModel.h"
#include "Features/Enhancement/Annotation/AnnotationPicture.h"
#include "Features/Enhancement/Annotation/ImageAnnotationService.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The drawing buffer follows the zoom only this far; beyond it the picture is enlarged.
constexpr double kCanvasSharpZoomLimit = 3;
constexpr double kSelectionLineWidth = 2;
constexpr double kRotateSymbolInset = 3;

QImage canvasLayerImage(const QSize& pixels, bool opaque)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    MarkupFont::makeDrawable(image);
    image.fill(opaque ? AppTheme::canvas() : QColor(Qt::transparent));
    return image;
}

// Makes `frame` a 72-dpi picture of `pixels` at ratio 1, reusing its memory when it fits.
void prepareCanvasFrame(QImage& frame, const QSize& pixels)
{
    // A reused frame still holds old pixels, so each caller must overwrite all of it before
    // drawing.
    if (frame.size() != pixels || frame.format() != QImage::Format_ARGB32_Premultiplied)
        frame = canvasLayerImage(pixels, true);
    // An earlier paint left the real ratio on this frame. Left there, QPainter would apply it on
    // top of the scale that beginCanvasView() sets.
    frame.setDevicePixelRatio(1);
}

// Sets the painter to picture units as the model shows them, clipped to the picture.
void beginCanvasView(QPainter& painter, const AnnotationCanvasModel& model, qreal ratio)
{
    const QSizeF units = model.imageSize();
    const double perUnit = model.fittedSize().width() / units.width() * model.zoom(); // screen points
    painter.setRenderHint(QPainter::Antialiasing);
    // The last transform set acts on a coordinate first: units to points, then the scroll offset,
    // then pixels. With a picture 2000 units wide fitted to 500 points, zoom 2, offset 100 and
    // ratio 2, x = 400 becomes 200, then 100, then pixel 200. The unit size must not be empty, as
    // its width is a divisor.
    painter.scale(ratio, ratio);
    painter.translate(-model.contentOffset());
    painter.scale(perUnit, perUnit);
    painter.setClipRect(QRectF(QPointF(0, 0), units));
}

void paintCanvasPicture(QPainter& painter, const AnnotationCanvasModel& model, const AnnotationPicture& picture,
                        qreal ratio)
{
    const QSizeF units = model.imageSize();
    // The level is asked for in pixels per picture unit. 2000 units fitted to 500 points at zoom 5
    // and ratio 2 give 0.25 × 3 × 2 = 1.5. The image is stretched over the full unit rectangle, so
    // its own pixel size doesn't affect where it lands.
    const AnnotationPicture::Level level = picture.levelFor(model.fittedSize().width() / units.width()
                                                            * std::min(model.zoom(), kCanvasSharpZoomLimit) * ratio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), units), level.image);
}

// Draws the layers from `from` up to but not including `to`; an empty range draws nothing.
void paintCanvasLayers(QPainter& painter, const AnnotationCanvasModel& model, const AnnotationPicture& picture,
                       qsizetype from, qsizetype to)
{
    const QList<AnnotationLayer>& layers = model.layers();
    if (from < to)
        ImageAnnotationService::drawLayers(layers.mid(from, to - from), picture, painter, model.imageSize());
}

// Expects a painter without the view transform. Corners and handles are converted to pixels one by
// one, so zoom moves them but never thickens the lines or enlarges the handles.
void paintCanvasSelection(QPainter& painter, const AnnotationCanvasModel& model, qreal ratio)
{
    const QPolygonF outline = model.selectionOutline();
    if (outline.isEmpty())
        return;
    const auto screen = [&model, ratio](const QPointF& canvasPoint) { return model.toViewport(canvasPoint) * ratio; };
    const QColor teal = AppTheme::systemTeal();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen line(teal, kSelectionLineWidth * ratio);
    QPolygonF shown;
    for (const QPointF& corner : outline)
        shown << screen(corner);
    QPen dashed = line;
    // Qt counts dash lengths in pen widths, so they are divided by the width: 2.5 widths of 2
    // points make 5 points, at any ratio.
    dashed.setDashPattern({5.0 / kSelectionLineWidth, 3.0 / kSelectionLineWidth}); // 5 on, 3 off
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(shown);

    // Relies on the outline's corner order: 0 and 1 bound the edge that the rotate handle hangs
    // from, and 2 is the corner joined to the resize handle.
    const QPointF topMiddle = (shown[0] + shown[1]) / 2;
    const double side = AnnotationCanvasModel::handleSide * ratio;
    for (const AnnotationCanvasModel::HandlePoint& handle : model.handles()) {
        const QPointF at = screen(handle.point);
        painter.setPen(line);
        if (handle.kind == AnnotationCanvasModel::Handle::Rotate)
            painter.drawLine(topMiddle, at);
        else if (handle.kind == AnnotationCanvasModel::Handle::Resize)
            painter.drawLine(shown[2], at);
        // The shape comes after its connecting line, so the white fill covers the line's end.
        const QRectF box(at.x() - side / 2, at.y() - side / 2, side, side);
        painter.setBrush(Qt::white);
        if (handle.kind == AnnotationCanvasModel::Handle::Resize) {
            painter.drawRect(box);
            continue;
        }
        painter.drawEllipse(box);
        if (handle.kind == AnnotationCanvasModel::Handle::Rotate) {
            // At ratio 2 the box is 36 pixels wide and the inset 6 a side, so the symbol is
            // requested at 24 pixels and drawn at that size.
            const QRectF symbol = box.adjusted(kRotateSymbolInset * ratio, kRotateSymbolInset * ratio,
                                               -kRotateSymbolInset * ratio, -kRotateSymbolInset * ratio);
            painter.drawImage(symbol,
                              SymbolImage::image(QStringLiteral("arrow.clockwise"), symbol.size().toSize(), teal));
        }
    }
}

} // namespace

bool AnnotationCanvasPainter::cacheHolds(const View& view, const QList<AnnotationLayer>& layers) const
{
    // A whole frame needs m_whole, a drag needs m_below. m_above can't be the test, because it is
    // rightly null when the topmost layer is dragged.
    const bool kept = view.active < 0 ? !m_whole.isNull() : !m_below.isNull();
    return kept && view == m_view && AnnotationLayer::sameLayers(layers, m_layers, view.active);
}

void AnnotationCanvasPainter::paint(QImage& frame, qreal devicePixelRatio, const AnnotationCanvasModel& model,
                                    const AnnotationPicture& picture)
{
    // At least one pixel each way, because QPainter can't paint on a null image.
    const QSize pixels = (model.viewportSize() * devicePixelRatio).toSize().expandedTo(QSize(1, 1));
    const bool drawn = model.hasImage() && !picture.isNull() && !model.fittedSize().isEmpty();
    const std::optional<int> active = model.activeIndex();
    const QList<AnnotationLayer>& layers = model.layers();
    View view{
        pixels, devicePixelRatio, model.zoom(),          model.contentOffset(), model.fittedSize(), model.imageID(),
        -1,     model.selected(), model.showsSelection()};
    if (!drawn || !active) {
        // Not dragging: the last frame again when nothing it shows changed, else all afresh.
        if (drawn && cacheHolds(view, layers)) {
            // Shares the pixels without copying them; the kept frame already carries its ratio.
            frame = m_whole;
            return;
        }
        // m_view is about to describe a whole frame, so the drag's pictures would no longer match
        // it.
        m_below = m_above = QImage();
        prepareCanvasFrame(frame, pixels);
        frame.fill(AppTheme::canvas());
        QPainter painter(&frame);
        if (drawn) {
            painter.save();
            beginCanvasView(painter, model, devicePixelRatio);
            paintCanvasPicture(painter, model, picture, devicePixelRatio);
            paintCanvasLayers(painter, model, picture, 0, layers.size());
            painter.restore();
            paintCanvasSelection(painter, model, devicePixelRatio);
        }
        painter.end();
        frame.setDevicePixelRatio(devicePixelRatio);
        m_view = view;
        m_layers = layers;
        // Stays null when no picture was drawn, which makes cacheHolds() refuse it next time.
        m_whole = drawn ? frame : QImage();
        return;
    }

    // The kept pictures hold no selection; it is drawn over every frame.
    view.active = *active;
    // With the selection left out of the key, a change to it can't force the kept pictures to be
    // rebuilt during a drag.
    view.selected.reset();
    view.selection = false;
    if (!cacheHolds(view, layers)) {
        m_whole = QImage();
        m_view = view;
        m_layers = layers;
        m_below = canvasLayerImage(pixels, true);
        QPainter below(&m_below);
        beginCanvasView(below, model, devicePixelRatio);
        paintCanvasPicture(below, model, picture, devicePixelRatio);
        // With five layers and layer 2 dragged, 0 and 1 go below, 3 and 4 above, and each step
        // draws only layer 2.
        paintCanvasLayers(below, model, picture, 0, *active);
        below.end();
        m_above = QImage();
        if (*active + 1 < layers.size()) {
            m_above = canvasLayerImage(pixels, false);
            QPainter above(&m_above);
            beginCanvasView(above, model, devicePixelRatio);
            paintCanvasLayers(above, model, picture, *active + 1, layers.size());
        }
    }
    // The kept pictures in their own pixels, the dragged layer between them.
    prepareCanvasFrame(frame, pixels);
    // Both images have the same size and 32-bit format, hence the same row length, so one block
    // copy is enough. The lower picture is opaque and replaces the fill. bits() first detaches the
    // frame from any image sharing its pixels.
    std::memcpy(frame.bits(), m_below.constBits(), size_t(m_below.sizeInBytes()));
    QPainter painter(&frame);
    painter.save();
    beginCanvasView(painter, model, devicePixelRatio);
    paintCanvasLayers(painter, model, picture, *active, *active + 1);
    // Drops the view transform and clip; the upper picture is already in frame pixels and would
    // otherwise be zoomed and scrolled twice.
    painter.restore();
    if (!m_above.isNull())
        painter.drawImage(QPoint(0, 0), m_above);
    paintCanvasSelection(painter, model, devicePixelRatio);
    painter.end();
    // Set only after painting ends, so everything above works in plain pixels.
    frame.setDevicePixelRatio(devicePixelRatio);
}
