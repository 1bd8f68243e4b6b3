#include "Shared/Components/WidgetStyle.h"

#include "Platform/Symbols/SymbolImage.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace WidgetStyle {

QString rgba(const QColor& color, double opacity)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF() * opacity);
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QIcon symbolWithGap(const QString& name, int side, int gap, const QColor& color, qreal devicePixelRatio)
{
    QImage image(QSize(side + gap, side) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.drawImage(QPointF(0, 0), SymbolImage::image(name, QSize(side, side), color, devicePixelRatio));
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace WidgetStyle
