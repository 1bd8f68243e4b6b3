/*
 * Draws a rounded outline over a target widget, as a child of the window both belong to. follow()
 * stores the target and whether a ring is wanted, and reposition() turns these into the geometry
 * and the clip that paintEvent() reads. Nothing here watches the target, so whoever moves or
 * scrolls it has to call reposition() again.
 */
#include "Shared/Components/FocusRing.h"

#include "Shared/AppTheme.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPainterPath>

FocusRing::FocusRing(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("keyboard-focus-ring"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::follow(QWidget* target, bool visible)
{
    m_target = target;
    m_wanted = visible;
    reposition();
}

void FocusRing::reposition()
{
    QWidget* window = parentWidget();
    if (!m_wanted || !m_target || !window || m_target->window() != window || !m_target->isVisible()) {
        hide();
        return;
    }
    const QRect targetRect(m_target->mapTo(window, QPoint(0, 0)), m_target->size());
    QRect clip = window->rect();
    // A control scrolled partly out of view shows its ring only where the control shows.
    for (QWidget* w = m_target->parentWidget(); w && w != window; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); scroll && scroll->viewport() == w)
            clip &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    }
    // A 100 x 30 target at (20, 10) gets a 106 x 36 ring at (17, 7).
    const QRect area = targetRect.adjusted(-kOutset, -kOutset, kOutset, kOutset);
    if (!clip.intersects(area)) {
        hide();
        return;
    }
    setGeometry(area);
    m_clip = clip.translated(-area.topLeft());
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(m_clip);
    // The 2.5 wide pen reaches 1.25 to each side of its path, so an inset of 1.5 keeps the stroke
    // inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const double radius = std::min(9.0, r.height() / 2.0);
    QPen pen(AppTheme::teal(), 2.5);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, radius, radius);
}
