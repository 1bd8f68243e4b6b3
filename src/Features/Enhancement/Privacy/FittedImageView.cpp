/*
 * Draws a picture at the largest size that fits the widget's width and the height limit.
 * fittedSize() is the one place that computes this size; the layout height and the painted
 * rectangle both derive from it, so they agree.
 */
#include "Features/Enhancement/Privacy/FittedImageView.h"

#include "Shared/AppTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

FittedImageView::FittedImageView(int maximumImageHeight, double cornerRadius, QWidget* parent)
    : QWidget(parent), m_maximumImageHeight(maximumImageHeight), m_cornerRadius(cornerRadius)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FittedImageView::setImage(const QImage& image)
{
    // The layout depends on the picture's size alone, so equal-sized replacements only need a
    // repaint.
    const bool resized = image.size() != m_image.size();
    m_image = image;
    if (resized)
        updateGeometry();
    update();
}

QSizeF FittedImageView::fittedSize(int width) const
{
    if (m_image.isNull() || width <= 0)
        return {};
    // A non-null image has a height above zero. For 4000×3000 pixels, a width of 400 and a limit
    // of 200, the height of 300 is cut to 200 and the width becomes about 267.
    const double ratio = double(m_image.width()) / m_image.height();
    double w = width;
    double h = w / ratio;
    if (h > m_maximumImageHeight) {
        h = m_maximumImageHeight;
        w = h * ratio;
    }
    return {w, h};
}

int FittedImageView::heightForWidth(int width) const
{
    return int(std::ceil(fittedSize(width).height()));
}

QSize FittedImageView::sizeHint() const
{
    const int width = std::max(320, this->width());
    return {width, heightForWidth(width)};
}

QRectF FittedImageView::imageRect() const
{
    const QSizeF size = fittedSize(width());
    if (size.isEmpty())
        return {};
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void FittedImageView::paintEvent(QPaintEvent*)
{
    const QRectF area = imageRect();
    if (area.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(area, m_cornerRadius, m_cornerRadius);
    // The clip is undone before the outline is drawn; otherwise it would cut off the stroke's
    // outer half.
    painter.save();
    painter.setClipPath(shape);
    painter.drawImage(area, m_image);
    paintOver(painter, area);
    painter.restore();
    QColor outline = AppTheme::ink();
    outline.setAlphaF(0.12f);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

void FittedImageView::paintOver(QPainter&, const QRectF&) {}
