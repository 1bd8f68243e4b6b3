#include "Features/Home/FileThumbnailView.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppTheme.h"

#include <QPainter>
#include <QPainterPath>

void FileThumbnailView::paint(QPainter* painter, const QRectF& rect, const QImage& thumbnail, const QString& toolIcon,
                              const QColor& tintColor)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPainterPath tile;
    tile.addRoundedRect(rect, 14, 14);
    if (thumbnail.isNull()) {
        QColor fill = tintColor;
        fill.setAlphaF(0.12);
        painter->fillPath(tile, fill);
        const QRectF glyph(rect.center() - QPointF(11, 11), QSizeF(22, 22));
        painter->drawImage(glyph, SymbolImage::image(toolIcon, QSize(22, 22), tintColor, dpr));
        painter->restore();
        return;
    }
    // Scaled to fill, centred, clipped to the tile.
    painter->save();
    painter->setClipPath(tile);
    const QSizeF filled = QSizeF(thumbnail.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    painter->drawImage(QRectF(rect.center() - QPointF(filled.width() / 2, filled.height() / 2), filled), thumbnail);
    painter->restore();
    QColor outline = AppTheme::ink();
    outline.setAlphaF(0.08);
    painter->setPen(QPen(outline, 0.5));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(tile);

    const QRectF badge(rect.right() - 13 + 3, rect.bottom() - 13 + 3, 16, 16);
    painter->setPen(QPen(Qt::white, 1.5));
    painter->setBrush(tintColor);
    painter->drawEllipse(badge);
    const QRectF badgeGlyph(badge.center() - QPointF(4.5, 4.5), QSizeF(9, 9));
    painter->drawImage(badgeGlyph, SymbolImage::image(toolIcon, QSize(9, 9), Qt::white, dpr));
    painter->restore();
}
