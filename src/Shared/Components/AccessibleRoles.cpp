/*
 * Plugs a factory into Qt's accessibility layer that answers for marked group containers and for
 * combo boxes with an accessible name, and leaves other objects to Qt. Whether a widget qualifies
 * is decided when its reading is made, so refresh() must follow a change of the property or the
 * name.
 */
#include "Shared/Components/AccessibleRoles.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

#include <mutex>

namespace {

// A combo box spoken by its label ("Type") with the chosen entry as its value.
class NamedComboBox : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        // The name and the other texts come from the base class, which reads the widget's
        // accessible name.
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        // The popup's list view is the single child; indexOfChild() must stay the inverse of this.
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& actionName) override
    {
        if (actionName == showMenuAction() || actionName == pressAction())
            box()->showPopup();
    }
};

bool isChoiceGroup(const QWidget* widget)
{
    return widget->property(AccessibleRoles::kChoiceGroupProperty).toBool();
}

bool isNamedComboBox(const QWidget* widget)
{
    return qobject_cast<const QComboBox*>(widget) && !widget->accessibleName().isEmpty();
}

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Qt asks with the object's class name and then those of its base classes, so subclasses
    // arrive here too.
    if (className == u"QWidget" && isChoiceGroup(widget))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (className == u"QComboBox" && isNamedComboBox(widget))
        return new NamedComboBox(static_cast<QComboBox*>(widget));
    // Null tells Qt to go on looking for a reading elsewhere.
    return nullptr;
}

} // namespace

namespace AccessibleRoles {

void install()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(&factory); });
}

void refresh(QWidget* widget)
{
    install();
    // This query makes a reading if there is none yet, which is why the factory has to be
    // installed before it.
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(widget);
    if (!reading)
        return;
    // The role exposes a wrong group reading, but Qt's own combo box reading has the same role as
    // NamedComboBox, so there the type is compared.
    const bool stale = (isChoiceGroup(widget) && reading->role() != QAccessible::Grouping)
                       || (isNamedComboBox(widget) && !dynamic_cast<NamedComboBox*>(reading));
    if (stale)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(reading));
}

} // namespace AccessibleRoles
