/*
 * Makes a set of checkable buttons act as one radio group for the keyboard and for assistive
 * technology. Both present() overloads name the container and, on the first call only, pass the
 * buttons to presentButtons(), which ties each toggle to keepTabStop(). From then on a toggle asks
 * tabStop() for the one button that Tab should reach and adjusts the focus policies to match.
 */
#include "Shared/Components/ChoiceGroup.h"

#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/AccessibleRoles.h"
#include "Shared/Components/ButtonText.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace {

constexpr const char* kPresentedProperty = "choiceGroupPresented";

// Deleted buttons read as null and are left out. With B checked among A, B and C, B gets
// StrongFocus, while A and C keep ClickFocus: the mouse can still focus them, but Tab passes them
// by.
void keepTabStop(const QList<QPointer<QAbstractButton>>& buttons)
{
    QList<QAbstractButton*> live;
    for (const auto& button : buttons)
        if (button)
            live << button;
    QAbstractButton* stop = ChoiceGroup::tabStop(live);
    for (QAbstractButton* button : std::as_const(live)) {
        const Qt::FocusPolicy policy = button == stop ? Qt::StrongFocus : Qt::ClickFocus;
        if (button->focusPolicy() != policy)
            button->setFocusPolicy(policy);
    }
}

void nameGroup(QWidget* container, const QString& name)
{
    // The buttons of a QButtonGroup may have no parent widget, and then there is nothing to name.
    if (!container)
        return;
    AccessibleRoles::install();
    container->setProperty(AccessibleRoles::kChoiceGroupProperty, true);
    if (!name.isEmpty())
        container->setAccessibleName(name);
    AccessibleRoles::refresh(container);
}

void presentButtons(const QList<QAbstractButton*>& buttons, QObject* owner)
{
    // The slots capture this list by value, so buttons that join the group later are not tracked.
    QList<QPointer<QAbstractButton>> tracked;
    for (QAbstractButton* button : buttons) {
        // Spoken as a radio button; a QButtonGroup, where there is one, still decides exclusivity.
        button->setAutoExclusive(true);
        tracked << button;
    }
    // With `owner` as the context object, the connections end when it is destroyed.
    for (QAbstractButton* button : buttons)
        QObject::connect(button, &QAbstractButton::toggled, owner, [tracked] { keepTabStop(tracked); });
    keepTabStop(tracked);
}

} // namespace

namespace ChoiceGroup {

// A checked button wins even when it is disabled. With none checked and none enabled the first one
// is returned, so the result is null only for an empty list.
QAbstractButton* tabStop(const QList<QAbstractButton*>& buttons)
{
    for (QAbstractButton* button : buttons)
        if (button->isChecked())
            return button;
    for (QAbstractButton* button : buttons)
        if (button->isEnabled())
            return button;
    return buttons.isEmpty() ? nullptr : buttons.first();
}

void present(QButtonGroup* group, const QString& name)
{
    const QList<QAbstractButton*> buttons = group->buttons();
    // Returns before the group is marked, so a group that is still empty can be presented later,
    // once it has buttons.
    if (buttons.isEmpty())
        return;
    nameGroup(buttons.first()->parentWidget(), name);
    // The mark lives on the group itself and stops a repeated call from connecting every button a
    // second time; the renaming above has already happened.
    if (group->property(kPresentedProperty).toBool())
        return;
    group->setProperty(kPresentedProperty, true);
    presentButtons(buttons, group);
}

void present(QWidget* container, const QList<QAbstractButton*>& buttons, const QString& name)
{
    nameGroup(container, name);
    if (container->property(kPresentedProperty).toBool())
        return;
    // Same guard as for a QButtonGroup, kept on the container because there is no group object to
    // hold it.
    container->setProperty(kPresentedProperty, true);
    presentButtons(buttons, container);
}

QPushButton* segment(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(ButtonText::escaped(title), parent);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFont::font(AppFont::kCaption, QFont::Medium));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 6px; padding: 5px 8px; color: %1;"
                                         " background: transparent; } QPushButton:checked { background: white; }")
                              .arg(AppTheme::ink().name()));
    return button;
}

} // namespace ChoiceGroup
