/*
 * Paints a round selection mark in one of three states. setMark stores the state and schedules a
 * repaint, and paintEvent then draws the whole mark afresh from that state and the sizes fixed at
 * construction.
 */
#include "Features/Organization/JunkCleaner/JunkSelectionMark.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/JunkCleanerStyle.h"

#include <QPainter>

JunkSelectionMark::JunkSelectionMark(int frame, int circle, int tick, double emptyRingOpacity, QWidget* parent)
    : QWidget(parent), m_circle(circle), m_tick(tick), m_emptyRingOpacity(emptyRingOpacity)
{
    setFixedSize(frame, frame);
    // Clicks fall through to the widget underneath, so the mark only shows a state and does not
    // change it itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void JunkSelectionMark::setMark(Mark mark)
{
    if (m_mark == mark)
        return;
    m_mark = mark;
    update();
}

void JunkSelectionMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = JunkCleanerStyle::accent();
    const QPointF centre = QRectF(rect()).center();
    const double radius = m_circle / 2.0;
    const QRectF circle(centre.x() - radius, centre.y() - radius, m_circle, m_circle);
    if (m_mark == Mark::all) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(circle);
        const QImage tick = SymbolImage::image(QStringLiteral("checkmark"), QSize(m_tick, m_tick),
                                               JunkCleanerStyle::white(), devicePixelRatioF());
        painter.drawImage(QRectF(centre.x() - m_tick / 2.0, centre.y() - m_tick / 2.0, m_tick, m_tick), tick);
        return;
    }
    QColor ring = AppTheme::mutedInk();
    // The opacity scales the ink's own alpha instead of replacing it: ink at 0.5 with an opacity
    // of 0.4 gives 0.2.
    ring.setAlphaF(ring.alphaF() * m_emptyRingOpacity);
    painter.setPen(QPen(ring, 1.5));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so the path moves in by half of the 1.5 stroke. With a circle of
    // 22 the path is 20.5 wide and the stroke's outer edge is again 22, the same size as the
    // filled circle.
    painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    if (m_mark == Mark::some) {
        QColor dot = accent;
        dot.setAlphaF(0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        painter.drawEllipse(centre, 5.0, 5.0);
    }
}
