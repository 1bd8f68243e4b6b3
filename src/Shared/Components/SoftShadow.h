#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

// The soft shadow of a rounded rectangle, painted from a blurred image that is cached by
// size, colour and radius (cards repaint often; blurring each time would be wasteful).
class SoftShadow {
public:
    // Paints the shadow of `rect` (corner radius `cornerRadius`), blurred over about
    // `radius` device-independent pixels and moved by `offset`. The shadow reaches up to
    // `extent(radius)` beyond the moved rectangle. Where the caller paints `covered` opaquely
    // right after, the shadow's plain middle may be left out there.
    static void paint(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color, qreal radius,
                      const QPointF& offset = {}, const QRectF& covered = {});
    // How far beyond its rectangle a shadow of this radius reaches.
    static qreal extent(qreal radius);
    // The blurred shape, padded by `extent(radius)` on every side, at `devicePixelRatio`.
    static QImage image(const QSizeF& size, qreal cornerRadius, const QColor& color, qreal radius,
                        qreal devicePixelRatio = 1.0);
};
