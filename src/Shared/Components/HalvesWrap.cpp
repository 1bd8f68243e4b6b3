/*
 * Switches a bar's box layout between row and column by comparing the bar's width with what both
 * halves need. An event filter on the bar reruns place() on resize, show and layout requests.
 */
#include "Shared/Components/HalvesWrap.h"

#include <QBoxLayout>
#include <QEvent>
#include <QWidget>

#include <algorithm>

HalvesWrap::HalvesWrap(QWidget* bar, QBoxLayout* row, QWidget* lead, QWidget* trail)
    : QObject(bar), m_bar(bar), m_row(row), m_lead(lead), m_trail(trail)
{
    bar->installEventFilter(this);
    place();
}

bool HalvesWrap::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        place();
    return false;
}

void HalvesWrap::place()
{
    const QMargins margins = m_row->contentsMargins();
    const int sides = margins.left() + margins.right();
    const int lead = m_lead->minimumSizeHint().width();
    const int trail = m_trail->sizeHint().width();
    m_bar->setMinimumWidth(std::max(lead, m_trail->minimumSizeHint().width()) + sides);
    // With lead 200, trail 150, spacing 10 and sides 20, the row needs a bar of at least 380.
    const auto direction =
        m_bar->width() >= lead + m_row->spacing() + trail + sides ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_row->direction() != direction)
        m_row->setDirection(direction);
}
