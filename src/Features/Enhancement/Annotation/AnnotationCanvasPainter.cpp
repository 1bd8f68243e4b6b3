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

namespace {

// The drawing buffer follows the zoom only this far; beyond it the picture is enlarged.
constexpr double kCanvasSharpZoomLimit = 3;
constexpr double kSelectionLineWidth = 2;
constexpr double kRotateSymbolInset = 3;

void paintCanvasSelection(QPainter& painter, const AnnotationCanvasModel& model, qreal ratio)
{
    const QPolygonF outline = model.selectionOutline();
    if (outline.isEmpty())
        return;
    const auto screen = [&model, ratio](const QPointF& canvasPoint) { return model.toViewport(canvasPoint) * ratio; };
    const QColor teal = AppTheme::systemTeal();
    QPen line(teal, kSelectionLineWidth * ratio);
    QPolygonF shown;
    for (const QPointF& corner : outline)
        shown << screen(corner);
    QPen dashed = line;
    dashed.setDashPattern({5.0 / kSelectionLineWidth, 3.0 / kSelectionLineWidth}); // 5 on, 3 off
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(shown);

    const QPointF topMiddle = (shown[0] + shown[1]) / 2;
    const double side = AnnotationCanvasModel::handleSide * ratio;
    for (const AnnotationCanvasModel::HandlePoint& handle : model.handles()) {
        const QPointF at = screen(handle.point);
        painter.setPen(line);
        if (handle.kind == AnnotationCanvasModel::Handle::Rotate)
            painter.drawLine(topMiddle, at);
        else if (handle.kind == AnnotationCanvasModel::Handle::Resize)
            painter.drawLine(shown[2], at);
        const QRectF box(at.x() - side / 2, at.y() - side / 2, side, side);
        painter.setBrush(Qt::white);
        if (handle.kind == AnnotationCanvasModel::Handle::Resize) {
            painter.drawRect(box);
            continue;
        }
        painter.drawEllipse(box);
        if (handle.kind == AnnotationCanvasModel::Handle::Rotate) {
            const QRectF symbol = box.adjusted(kRotateSymbolInset * ratio, kRotateSymbolInset * ratio,
                                               -kRotateSymbolInset * ratio, -kRotateSymbolInset * ratio);
            painter.drawImage(symbol, SymbolImage::image(QStringLiteral("arrow.clockwise"), symbol.size().toSize(), teal));
        }
    }
}

} // namespace

namespace AnnotationCanvasPainter {

void paint(QImage& frame, qreal devicePixelRatio, const AnnotationCanvasModel& model, const AnnotationPicture& picture)
{
    const QSize size = (model.viewportSize() * devicePixelRatio).toSize().expandedTo(QSize(1, 1));
    if (frame.size() != size || frame.format() != QImage::Format_ARGB32_Premultiplied)
        frame = QImage(size, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(1);
    MarkupFont::makeDrawable(frame);
    frame.fill(AppTheme::canvas());
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    if (model.hasImage() && !picture.isNull() && !model.fittedSize().isEmpty()) {
        const QSizeF units = model.imageSize();
        const double perUnit = model.fittedSize().width() / units.width() * model.zoom(); // screen points
        painter.save();
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.translate(-model.contentOffset());
        painter.scale(perUnit, perUnit);
        const QRectF whole(QPointF(0, 0), units);
        painter.setClipRect(whole);
        const AnnotationPicture::Level level = picture.levelFor(
            model.fittedSize().width() / units.width() * std::min(model.zoom(), kCanvasSharpZoomLimit) * devicePixelRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(whole, level.image);
        ImageAnnotationService::drawLayers(model.layers(), picture, painter, units);
        painter.restore();
        paintCanvasSelection(painter, model, devicePixelRatio);
    }
    painter.end();
    frame.setDevicePixelRatio(devicePixelRatio);
}

} // namespace AnnotationCanvasPainter
