/*
 * Turns strokes stored as fractions into pixels on a painter. paint() draws them one by one in
 * list order, so an eraser affects only what earlier strokes laid down, and the caller's inks
 * decide what brush and eraser leave; overlayLayer() calls it with a pink and a clearing ink on an
 * empty layer.
 */
#include "Features/Enhancement/SmartErase/SmartEraseStrokePath.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace SmartEraseStrokePath {

QColor overlayPink()
{
    QColor pink(255, 45, 85); // the system pink
    pink.setAlphaF(0.48f);
    return pink;
}

void paint(QPainter& painter, const QList<SmartEraseStroke>& strokes, const QSizeF& size, const Ink& brush,
           const Ink& eraser, double minimumWidth)
{
    const double w = size.width();
    const double h = size.height();
    const double longer = std::max(w, h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const SmartEraseStroke& stroke : strokes) {
        if (!std::isfinite(stroke.width))
            continue;
        QPainterPath path;
        QPointF first;
        bool started = false;
        for (const SmartEraseStroke::Point& p : stroke.points) {
            // A dropped point leaves no gap: the line runs straight from the last good point to
            // the next.
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            const QPointF at(p.x * w, p.y * h);
            if (!started) {
                path.moveTo(at);
                first = at;
                started = true;
            } else {
                path.lineTo(at);
            }
        }
        if (!started)
            continue;
        // Scaling by the longer side keeps a stroke's share of the picture at any size: 0.05 gives
        // 200 pixels on 4000 × 3000 and 40 on 800 × 600.
        const double lineWidth = std::max(stroke.width * longer, minimumWidth);
        const Ink& ink = stroke.isEraser ? eraser : brush;
        painter.setCompositionMode(ink.mode);
        QPen pen(ink.color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A lone point leaves only its move in the path; such a tap is drawn by the dot below.
        if (path.elementCount() > 1)
            painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink.color);
        painter.drawEllipse(QRectF(first.x() - lineWidth / 2, first.y() - lineWidth / 2, lineWidth, lineWidth));
    }
    painter.restore();
}

QImage overlayLayer(const QSize& size, const QList<SmartEraseStroke>& strokes)
{
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return layer;
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    // Source mode replaces pixels, so two crossing brush strokes stay at 0.48 alpha; blending them
    // would give 1 − 0.52², about 0.73.
    paint(painter, strokes, QSizeF(size), {overlayPink(), QPainter::CompositionMode_Source},
          {Qt::transparent, QPainter::CompositionMode_Clear});
    return layer;
}

} // namespace SmartEraseStrokePath
