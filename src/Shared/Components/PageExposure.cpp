/*
 * Works out whether a page can be seen and signals when that may have changed. One event filter
 * sits on the page, its top-level widget and that widget's native window; followWindow moves it
 * along when the page changes windows. m_shown is kept from the page's show and hide events, while
 * isExposed reads the rest afresh at each call.
 */
#include "Shared/Components/PageExposure.h"

#include <QEvent>
#include <QRect>
#include <QWidget>
#include <QWindow>

PageExposure::PageExposure(QWidget* page) : QObject(page), m_page(page), m_shown(page->isVisible())
{
    // A page that is already visible sends no further show event, which is why m_shown starts from
    // isVisible().
    page->installEventFilter(this);
    followWindow();
}

bool PageExposure::isExposed() const
{
    const QWidget* topLevel = m_page->window();
    const QWindow* window = topLevel->windowHandle();
    if (!m_shown || !m_page->isVisible() || !window || !window->isExposed()
        || (topLevel->windowState() & Qt::WindowMinimized) || window->visibility() == QWindow::Minimized)
        return false;
    // What of the page its parents leave in view. (QWidget::visibleRegion() will not do: it also
    // takes away the page's own opaque children, which cover all of a page.)
    QRect inView = m_page->rect();
    // Carries the rectangle up to the window, clipping it at each parent. A page 300 wide moved to
    // x = 800 in a parent 800 wide shares nothing with it, so the result is empty and stays so
    // further up.
    for (const QWidget* widget = m_page; !widget->isWindow(); widget = widget->parentWidget())
        inView = inView.translated(widget->pos()) & widget->parentWidget()->rect();
    return !inView.isEmpty();
}

void PageExposure::followWindow()
{
    QWidget* topLevel = m_page->window();
    if (topLevel != m_topLevel) {
        // When the page is its own top level, the filter is the one from the constructor and must
        // stay, or show and hide would go unnoticed.
        if (m_topLevel && m_topLevel != m_page)
            m_topLevel->removeEventFilter(this);
        m_topLevel = topLevel;
        if (topLevel != m_page)
            topLevel->installEventFilter(this);
    }
    // Null until the native window exists, which is why this runs again whenever the page is shown
    // or hidden.
    QWindow* window = topLevel->windowHandle();
    if (window != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window)
            window->installEventFilter(this);
    }
}

bool PageExposure::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        // Minimising a window hides its pages (a spontaneous hide) without making them invisible.
        if (watched == m_page) {
            m_shown = event->type() == QEvent::Show;
            followWindow();
            Q_EMIT changed();
        }
        break;
    case QEvent::Expose:
    case QEvent::WindowStateChange:
        if (watched == m_window || watched == m_topLevel)
            Q_EMIT changed();
        break;
    case QEvent::ParentChange:
        if (watched == m_page)
            followWindow();
        break;
    default:
        break;
    }
    // Only observes: the base class returns false, so the events still reach their receivers.
    return QObject::eventFilter(watched, event);
}
