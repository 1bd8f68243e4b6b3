#pragma once

#include <QAccessibleWidget>

class JunkPressableArea;

// What assistive technology reads of a JunkPressableArea: a button, a check box while it shows
// a selection, or a menu button while it opens a menu, named by its accessible name or else
// by the texts of its visible children, with press (toggle, show menu) as its action.
class JunkPressableAreaAccessible : public QAccessibleWidget {
public:
    explicit JunkPressableAreaAccessible(JunkPressableArea* area);

    // The factory QAccessible asks for every object; answers for JunkPressableArea alone.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    JunkPressableArea* area() const;
    QString mainAction() const;
};
