/*
 * Describes a JunkPressableArea to assistive technology by reading its live state at each query,
 * with nothing cached here. Role, state and main action all depend on whether the area has a menu
 * or a check state. An action ends in the area's own click(), so it takes the same route as a
 * mouse press.
 */
#include "Features/Organization/JunkCleaner/JunkPressableAreaAccessible.h"

#include "Features/Organization/JunkCleaner/JunkPressableArea.h"

JunkPressableAreaAccessible::JunkPressableAreaAccessible(JunkPressableArea* area)
    : QAccessibleWidget(area, QAccessible::Button)
{
}

QAccessibleInterface* JunkPressableAreaAccessible::create(const QString& className, QObject* object)
{
    // Qt asks again with each base class name, so subclasses such as JunkItemRow arrive here too
    // and the cast holds for them.
    if (className == QLatin1String("JunkPressableArea") && object && object->isWidgetType())
        return new JunkPressableAreaAccessible(static_cast<JunkPressableArea*>(object));
    return nullptr;
}

JunkPressableArea* JunkPressableAreaAccessible::area() const
{
    return static_cast<JunkPressableArea*>(widget());
}

QString JunkPressableAreaAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        const QString own = widget()->accessibleName();
        return own.isEmpty() ? area()->spokenText() : own;
    }
    return QAccessibleWidget::text(t);
}

QAccessible::Role JunkPressableAreaAccessible::role() const
{
    // The menu is tested before the check state, and mainAction() keeps the same order so that
    // role and action agree.
    if (area()->popupMenu())
        return QAccessible::ButtonMenu;
    if (area()->checkState())
        return QAccessible::CheckBox;
    return QAccessible::Button;
}

QAccessible::State JunkPressableAreaAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // Tests whether a state was ever set, not its value, so an unchecked area is still reported as
    // checkable.
    if (const auto check = area()->checkState()) {
        state.checkable = true;
        state.checked = *check == Qt::Checked;
        state.checkStateMixed = *check == Qt::PartiallyChecked;
    }
    if (area()->popupMenu())
        state.hasPopup = true;
    state.pressed = area()->isDown();
    return state;
}

QString JunkPressableAreaAccessible::mainAction() const
{
    if (area()->popupMenu())
        return QAccessibleActionInterface::showMenuAction();
    if (area()->checkState())
        return QAccessibleActionInterface::toggleAction();
    return QAccessibleActionInterface::pressAction();
}

QStringList JunkPressableAreaAccessible::actionNames() const
{
    QStringList names;
    if (widget()->isEnabled())
        names << mainAction();
    return names + QAccessibleWidget::actionNames();
}

void JunkPressableAreaAccessible::doAction(const QString& actionName)
{
    // Plain press is accepted for check boxes and menu buttons too. On a disabled area the action
    // is consumed without a click.
    if (actionName == mainAction() || actionName == QAccessibleActionInterface::pressAction()) {
        if (widget()->isEnabled())
            area()->click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QStringList JunkPressableAreaAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (actionName == mainAction())
        return {QStringLiteral("Space"), QStringLiteral("Return")};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}
