/*
 * Sends key events to the focused widget, or else to the active window, and handles pending events
 * after each send so that focus has settled before the next step. tabCycle finds the Tab order by
 * pressing the key, while tabStops derives the expected stops from widget properties, so the two
 * can be compared.
 */
#include "Support/KeyboardDriver.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

namespace KeyboardDriver {

namespace {
QWidget* receiver()
{
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}
} // namespace

void press(int key, Qt::KeyboardModifiers modifiers)
{
    if (QWidget* target = receiver())
        QTest::keyClick(target, Qt::Key(key), modifiers);
    QApplication::processEvents();
}

void type(const QString& text)
{
    if (QWidget* target = receiver())
        QTest::keyClicks(target, text);
    QApplication::processEvents();
}

QList<QWidget*> tabCycle(int limit)
{
    QList<QWidget*> visited;
    // With no focus at the start nothing can match it, so the walk ends at the limit or when focus
    // is lost.
    QWidget* start = QApplication::focusWidget();
    for (int i = 0; i < limit; ++i) {
        press(Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now)
            break;
        visited << now;
        if (now == start)
            break;
    }
    return visited;
}

QList<QWidget*> tabStops(QWidget* root)
{
    QList<QWidget*> stops;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // A widget with a focus proxy passes focus on, so it is no stop itself; children in
        // separate windows have their own Tab order.
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()
            && w->window() == root->window())
            stops << w;
    }
    return stops;
}

bool isTextBox(const QWidget* widget)
{
    return qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget);
}

QString describe(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("(none)");
    return QStringLiteral("%1 (%2)").arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()));
}

} // namespace KeyboardDriver
