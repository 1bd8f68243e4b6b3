#include "Shared/Components/SurfaceEffect.h"

#include "Shared/Components/SoftShadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

SurfaceEffect::SurfaceEffect(const Style& style, QObject* parent) : QGraphicsEffect(parent), m_style(style) {}

QRectF SurfaceEffect::boundingRectFor(const QRectF& rect) const
{
    if (!m_style.shadow.isValid())
        return rect;
    const qreal pad = SoftShadow::extent(m_style.shadowRadius);
    return rect.united(rect.translated(m_style.shadowOffset).adjusted(-pad, -pad, pad, pad));
}

void SurfaceEffect::draw(QPainter* painter)
{
    const QRectF rect = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_style.shadow.isValid()) {
        // An opaque fill hides the shadow inside the largest rectangle its rounded shape holds.
        const qreal inset = m_style.cornerRadius * (1 - M_SQRT1_2) + 1;
        const QRectF covered =
            m_style.fill.isValid() && m_style.fill.alpha() == 255 ? rect.adjusted(inset, inset, -inset, -inset) : QRectF();
        SoftShadow::paint(*painter, rect, m_style.cornerRadius, m_style.shadow, m_style.shadowRadius,
                          m_style.shadowOffset, covered);
    }
    if (m_style.fill.isValid()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_style.fill);
        painter->drawRoundedRect(rect, m_style.cornerRadius, m_style.cornerRadius);
    }
    painter->restore();

    if (!m_style.outline.isValid()) {
        drawSource(painter);
        return;
    }
    // Drawing a widget with children straight onto the painter leaves the last child's
    // clip on the paint engine, which would hide the outline; a pixmap of the source keeps
    // the painter clean.
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (!pixmap.isNull()) {
        const QTransform transform = painter->worldTransform();
        painter->setWorldTransform(QTransform());
        painter->drawPixmap(offset, pixmap);
        painter->setWorldTransform(transform);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_style.outline, 1));
    painter->setBrush(Qt::NoBrush);
    const qreal r = std::max<qreal>(0, m_style.cornerRadius - 0.5);
    painter->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    painter->restore();
}
