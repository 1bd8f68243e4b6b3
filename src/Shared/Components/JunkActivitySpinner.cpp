/*
 * Paints a faint circle with a 100 degree arc over it, whose start angle comes from an animation.
 * Each animation value is stored and requests a repaint; show and hide events start and stop the
 * animation.
 */
#include "Shared/Components/JunkActivitySpinner.h"

#include "Shared/Components/WidgetStyle.h"

#include <QPainter>
#include <QVariantAnimation>

JunkActivitySpinner::JunkActivitySpinner(int side, const QColor& color, QWidget* parent)
    : QWidget(parent), m_color(color), m_animation(WidgetStyle::spinnerTurn(this))
{
    setFixedSize(side, side);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toDouble();
        update();
    });
}

void JunkActivitySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A side of 36 gives a pen of 4, while a side of 16 would give 1.8 and is raised to 2.
    const double pen = qMax(2.0, width() / 9.0);
    const QRectF area = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    QColor track = m_color;
    track.setAlphaF(0.2);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(area);
    painter.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree counter-clockwise, so the minus makes a growing angle turn
    // clockwise.
    painter.drawArc(area, int(-m_angle * 16), 100 * 16);
}

void JunkActivitySpinner::showEvent(QShowEvent* event)
{
    m_animation->start();
    QWidget::showEvent(event);
}

void JunkActivitySpinner::hideEvent(QHideEvent* event)
{
    m_animation->stop();
    QWidget::hideEvent(event);
}
