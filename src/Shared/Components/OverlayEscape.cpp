#include "Shared/Components/OverlayEscape.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWindow>

namespace {

bool isPlainEscape(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

OverlayEscape* OverlayEscape::install(QWidget* layer, std::function<void()> dismiss)
{
    return layer ? new OverlayEscape(layer, std::move(dismiss)) : nullptr;
}

OverlayEscape::OverlayEscape(QWidget* layer, std::function<void()> dismiss)
    : QObject(layer), m_layer(layer), m_dismiss(std::move(dismiss))
{
    // On the application: the key may be sent to the window or to any widget in it, also
    // one that lies under the layer and still holds the focus.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

OverlayEscape::~OverlayEscape()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool OverlayEscape::concerns(QObject* receiver) const
{
    if (!m_layer || !m_layer->isVisible())
        return false;
    const QWidget* top = m_layer->window();
    if (receiver->isWidgetType())
        return static_cast<QWidget*>(receiver)->window() == top;
    if (auto* window = qobject_cast<QWindow*>(receiver))
        return window == top->windowHandle();
    return false;
}

bool OverlayEscape::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    if (!isPlainEscape(static_cast<QKeyEvent*>(event)) || !concerns(watched))
        return false;
    event->accept();
    if (type == QEvent::KeyPress) {
        // Copied first: dismissing may delete the layer and this handler with it.
        const std::function<void()> dismiss = m_dismiss;
        if (dismiss)
            dismiss();
    }
    return true;
}
