#pragma once

#include <QList>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QPushButton;
class QWidget;

// A segmented control (presets, levels, modes, colours, tabs) read and moved as one radio
// group: each choice is spoken as a radio button with its checked state, the group as a
// grouping named after its label, the Tab stop sits on the selected choice and the arrow keys
// move the selection.
namespace ChoiceGroup {

// For the buttons of an exclusive `group`; `name` names the buttons' common parent as the
// group (an empty name keeps the parent's own accessible name). Calling it again only renames.
void present(QButtonGroup* group, const QString& name = QString());

// For checkable buttons without a QButtonGroup that the screen keeps exclusive itself; they
// must be the only checkable buttons of `container`.
void present(QWidget* container, const QList<QAbstractButton*>& buttons, const QString& name);

template <class Button>
void present(QWidget* container, const QList<Button*>& buttons, const QString& name)
{
    present(container, QList<QAbstractButton*>(buttons.begin(), buttons.end()), name);
}

// The choice that holds the group's Tab stop: the checked one, else the first enabled one.
QAbstractButton* tabStop(const QList<QAbstractButton*>& buttons);

// One choice of a pill-shaped control: a checkable button titled `title` (ampersands shown as
// they are), white when checked. The screen names it and keeps the choices exclusive.
QPushButton* segment(const QString& title, QWidget* parent);

} // namespace ChoiceGroup
