#pragma once

#include <QList>
#include <QString>
#include <Qt>

class QWidget;

// Drives a window as a keyboard-only user does: key presses go to the widget with the focus,
// as they do from a real keyboard, and the Tab order is walked the way Tab walks it.
namespace KeyboardDriver {

// Presses and releases `key` on the focused widget (the active window when none has focus).
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Types `text` into the focused widget.
void type(const QString& text);

// Presses Tab until the focus comes back to where it started (at most `limit` presses) and
// returns every widget it stopped on, in order, the start last.
QList<QWidget*> tabCycle(int limit = 400);

// The controls below `root` Tab ought to stop on: shown, enabled, Tab stops of their own.
QList<QWidget*> tabStops(QWidget* root);

// A text box (multi-line editor) that could take Tab as a character.
bool isTextBox(const QWidget* widget);

// "objectName (ClassName)", for messages.
QString describe(const QWidget* widget);

} // namespace KeyboardDriver
