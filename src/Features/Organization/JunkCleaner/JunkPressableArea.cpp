#include "Features/Organization/JunkCleaner/JunkPressableArea.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

JunkPressableArea::JunkPressableArea(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void JunkPressableArea::setFill(const QColor& fill, double radius)
{
    m_fill = fill;
    m_radius = radius;
    update();
}

QSize JunkPressableArea::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize(24, 24);
}

QSize JunkPressableArea::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(24, 24);
}

void JunkPressableArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_fill.alpha() > 0) {
        const QRectF area = rect();
        const double radius = m_radius < 0 ? area.height() / 2 : m_radius;
        QPainterPath path;
        path.addRoundedRect(area, radius, radius);
        painter.fillPath(path, m_fill);
    }
    if (isDown()) {
        QPainterPath path;
        const double radius = m_radius < 0 ? height() / 2.0 : m_radius;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(path, QColor(0, 0, 0, 18));
    }
}

void JunkPressableArea::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Children draw the look, so the whole area fades rather than a background.
        if (isEnabled() || !m_fades) {
            setGraphicsEffect(nullptr);
        } else {
            auto* fade = new QGraphicsOpacityEffect(this);
            fade->setOpacity(0.45);
            setGraphicsEffect(fade);
        }
    }
    QAbstractButton::changeEvent(event);
}
