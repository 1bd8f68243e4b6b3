/*
 * Paints a surface around a widget by watching events of both the widget and its parent, called
 * the host here. The host's paint events trigger drawing of the shadow and fill beneath the
 * widget, while the widget's own move, resize, show, hide and reparent events invalidate the
 * matching area of the host. The outline is a separate child widget whose size and stacking follow
 * the same events. Changing the host always goes through one function, which keeps the event
 * filter and the repaints paired.
 */
#include "Shared/Components/SurfaceDecoration.h"

#include "Shared/Components/SoftShadow.h"

#include <QChildEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
// How far in from the edge the rounded outline (with its antialiasing) reaches at most.
qreal outlineReach(qreal cornerRadius)
{
    // A corner arc's midpoint lies r * (1 - 1/√2) in from both sides. For a radius of 10 that is
    // about 2.93, so with the 2 pixels of margin the reach is about 4.93.
    return cornerRadius * (1 - M_SQRT1_2) + 2;
}

// The outline, stroked over the widget's own content: a see-through child kept above its
// siblings, that neither takes input nor focus.
class SurfaceOutline : public QWidget {
public:
    SurfaceOutline(QWidget* parent, const SurfaceDecoration::Style& style) : QWidget(parent), m_style(style)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(parent->rect());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Labels inside the surface repaint often; most of them lie well inside the outline.
        const qreal reach = outlineReach(m_style.cornerRadius);
        if (QRectF(rect()).adjusted(reach, reach, -reach, -reach).contains(event->rect()))
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_style.outline, 1));
        painter.setBrush(Qt::NoBrush);
        // A 1 pixel pen is centred on its path, so the path runs half a pixel inside the edge to
        // keep the whole stroke within the widget. The radius shrinks by the same half, for
        // example from 8 to 7.5, to stay concentric with the fill.
        const qreal r = std::max<qreal>(0, m_style.cornerRadius - 0.5);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }

private:
    SurfaceDecoration::Style m_style;
};
} // namespace

SurfaceDecoration* SurfaceDecoration::apply(QWidget* widget, const Style& style)
{
    if (!widget)
        return nullptr;
    // The old surface goes first, taking its filters and outline with it, so that a widget has one
    // decoration at a time and the lookup below stays unambiguous.
    delete of(widget);
    return new SurfaceDecoration(widget, style);
}

SurfaceDecoration* SurfaceDecoration::of(const QWidget* widget)
{
    return widget ? widget->findChild<SurfaceDecoration*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

SurfaceDecoration::SurfaceDecoration(QWidget* widget, const Style& style)
    : QObject(widget), m_widget(widget), m_style(style)
{
    // Made before the filter is installed, so the outline's own arrival as a child is not seen by
    // it.
    if (m_style.outline.isValid())
        m_outline = new SurfaceOutline(widget, m_style);
    widget->installEventFilter(this);
    setHost(widget->parentWidget());
}

SurfaceDecoration::~SurfaceDecoration()
{
    // Detaching also repaints the host where the shadow was. The outline pointer is guarded, so it
    // is null if the widget has already deleted that child.
    setHost(nullptr);
    delete m_outline.data();
}

QRect SurfaceDecoration::paintedRect(const QRect& geometry) const
{
    if (!m_style.shadow.isValid())
        return geometry;
    // With a shadow radius of 10 the pad is 16. A widget at (20, 20) sized 100 x 50 with offset
    // (0, 4) then covers (4, 8) sized 132 x 82.
    const qreal pad = SoftShadow::extent(m_style.shadowRadius);
    const QRectF shadow = QRectF(geometry).translated(m_style.shadowOffset).adjusted(-pad, -pad, pad, pad);
    return geometry.united(shadow.toAlignedRect());
}

void SurfaceDecoration::setHost(QWidget* host)
{
    if (host == m_host)
        return;
    // The old host must be repainted before m_host changes, since repaintHost works on the current
    // one.
    if (m_host) {
        m_host->removeEventFilter(this);
        repaintHost(m_widget->geometry());
    }
    // A top-level window has no host to paint on, so it gets neither shadow nor fill.
    m_host = m_widget->isWindow() ? nullptr : host;
    if (m_host) {
        m_host->installEventFilter(this);
        repaintHost(m_widget->geometry());
    }
}

void SurfaceDecoration::repaintHost(const QRect& geometry)
{
    // Qt repaints the widget's own rectangle when it moves, shows or hides; the shadow around it is ours.
    if (m_host)
        m_host->update(QRegion(paintedRect(geometry)).subtracted(QRegion(geometry)));
}

// Only observes: it returns false on every path, so the events still reach their targets.
bool SurfaceDecoration::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host) {
        // The filter runs before the host's own paintEvent, so whatever the host draws there lands
        // on top of the surface.
        if (event->type() == QEvent::Paint)
            paintUnderneath(static_cast<QPaintEvent*>(event));
        return false;
    }
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::Resize: {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (m_outline)
            m_outline->setGeometry(m_widget->rect());
        // Both the old and the new rectangle are invalidated, the first to erase the shadow left
        // behind, the second to draw the new one.
        repaintHost(QRect(m_widget->pos(), resize->oldSize()));
        repaintHost(m_widget->geometry());
        break;
    }
    case QEvent::Move:
        repaintHost(QRect(static_cast<QMoveEvent*>(event)->oldPos(), m_widget->size()));
        repaintHost(m_widget->geometry());
        break;
    case QEvent::Show:
    case QEvent::Hide:
        repaintHost(m_widget->geometry());
        break;
    case QEvent::ParentChange:
        setHost(m_widget->parentWidget());
        break;
    // Children that are not widgets, such as layouts, have no place in the stacking order and need
    // no raise.
    case QEvent::ChildAdded:
        // A child added later would otherwise cover the outline.
        if (m_outline && static_cast<QChildEvent*>(event)->child() != m_outline.data()
            && static_cast<QChildEvent*>(event)->child()->isWidgetType())
            m_outline->raise();
        break;
    default:
        break;
    }
    return false;
}

void SurfaceDecoration::paintUnderneath(QPaintEvent* event)
{
    if (!m_widget->isVisible())
        return;
    const QRect geometry = m_widget->geometry();
    if (!event->region().intersects(paintedRect(geometry)))
        return;
    QPainter painter(m_host);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(geometry);
    if (m_style.shadow.isValid()) {
        // An opaque fill hides the shadow inside the largest rectangle its rounded shape holds.
        const qreal inset = m_style.cornerRadius * (1 - M_SQRT1_2) + 1;
        // Only a fully opaque fill may leave the shadow's middle out; through a translucent one
        // the gap would show. For a corner radius of 12 the inset is about 4.51.
        const QRectF covered = m_style.fill.isValid() && m_style.fill.alpha() == 255
                                   ? rect.adjusted(inset, inset, -inset, -inset)
                                   : QRectF();
        SoftShadow::paint(painter, rect, m_style.cornerRadius, m_style.shadow, m_style.shadowRadius,
                          m_style.shadowOffset, covered);
    }
    // The fill follows the shadow so that it covers it, and the widget then paints its content
    // over both.
    if (m_style.fill.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.fill);
        painter.drawRoundedRect(rect, m_style.cornerRadius, m_style.cornerRadius);
    }
}
