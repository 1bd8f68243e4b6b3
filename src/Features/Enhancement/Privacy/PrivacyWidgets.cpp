/*
 * Assembles small styled widgets from the app's theme and style helpers, tinting them with
 * accent(); the functions keep no state and hand the finished pieces back to the caller.
 */
#include "Features/Enhancement/Privacy/PrivacyWidgets.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace PrivacyWidgets {

QColor accent()
{
    return AppTheme::accent(ToolCategory::Enhancement);
}

QWidget* card(const QString& name, QWidget* parent)
{
    QWidget* card = WidgetStyle::namedWidget(name, parent);
    ToolSurface::apply(card, accent());
    return card;
}

QPushButton* button(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // The spoken name is set once from the text given here, so a caller that changes the button's
    // text later has to set the accessible name again.
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

PreviewSection previewSection(const QString& name, const QString& symbol, const QString& titleKey, QWidget* parent)
{
    PreviewSection section;
    section.widget = WidgetStyle::namedWidget(name, parent);
    section.column = WidgetStyle::columnLayout(section.widget, 8);
    // Created without a parent: addLayout below hands it to the column, which then owns it. The
    // labels get section.widget as their parent at once and don't depend on that step.
    section.head = new QHBoxLayout;
    section.head->setSpacing(4);
    section.head->addWidget(WidgetStyle::symbolLabel(symbol, 12, accent(), section.widget));
    section.title = WidgetStyle::textLabel(AppLocalization::string(titleKey),
                                           AppFont::font(AppFont::kCaption, QFont::DemiBold), accent(), section.widget);
    section.head->addWidget(section.title);
    section.column->addLayout(section.head);
    return section;
}

} // namespace PrivacyWidgets
