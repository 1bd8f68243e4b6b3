/*
 * Builds the labels, buttons, cards and preview heads of the photo tools, tinting headings and
 * cards through accent(). Nothing is remembered between calls: a function makes its widgets,
 * passes on the caller's parent and object name, and returns plain pointers for the caller to lay
 * out. Localised text is looked up once, while the widget is being built.
 */
#include "Features/Enhancement/Composition/PhotoToolWidgets.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace PhotoToolWidgets {

QColor accent()
{
    return AppTheme::accent(ToolCategory::Enhancement);
}

QWidget* surfaceCard(const QString& name, QWidget* parent)
{
    QWidget* card = WidgetStyle::namedWidget(name, parent);
    ToolSurface::apply(card, accent());
    return card;
}

// `*layout` is written without a check, so the caller must pass the address of a real pointer.
QWidget* card(const QString& name, QWidget* parent, int padding, int spacing, QVBoxLayout** layout)
{
    QWidget* card = surfaceCard(name, parent);
    *layout = WidgetStyle::columnLayout(card, spacing, QMargins(padding, padding, padding, padding));
    return card;
}

QHBoxLayout* previewHead(const QString& symbol, const QString& titleKey, QWidget* parent)
{
    // Made without a parent, so the caller must add it to a layout, which then takes it over.
    auto* head = new QHBoxLayout;
    head->setSpacing(4);
    head->addWidget(WidgetStyle::symbolLabel(symbol, 12, accent(), parent));
    head->addWidget(WidgetStyle::textLabel(AppLocalization::string(titleKey),
                                           AppFont::font(AppFont::kCaption, QFont::DemiBold), accent(), parent));
    head->addStretch(1);
    return head;
}

PreviewSection previewSection(const QString& name, const QString& symbol, const QString& titleKey, QWidget* parent)
{
    PreviewSection section;
    section.widget = WidgetStyle::namedWidget(name, parent);
    section.column = WidgetStyle::columnLayout(section.widget, 8);
    section.head = new QHBoxLayout;
    section.head->setSpacing(4);
    section.head->addWidget(WidgetStyle::symbolLabel(symbol, 12, accent(), section.widget));
    section.title = WidgetStyle::textLabel(AppLocalization::string(titleKey),
                                           AppFont::font(AppFont::kCaption, QFont::DemiBold), accent(), section.widget);
    // No stretch follows the title, unlike in previewHead: a caller that wants later items at the
    // right edge adds its own.
    section.head->addWidget(section.title);
    // Hands the parentless head to the column, as its first row, so what the caller adds later
    // stands below it.
    section.column->addLayout(section.head);
    return section;
}

QLabel* pickerNotice(const QString& name, QWidget* parent)
{
    QLabel* notice = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::systemRed(), parent);
    notice->setObjectName(name);
    notice->setWordWrap(true);
    return notice;
}

QPushButton* captionButton(const QString& key, const QString& name, QFont::Weight weight, QWidget* parent)
{
    // QPushButton reads a single & as a shortcut marker, so the localised text is escaped to keep
    // such a character visible.
    auto* button = new QPushButton(ButtonText::escaped(AppLocalization::string(key)), parent);
    button->setObjectName(name);
    button->setFont(AppFont::font(AppFont::kCaption, weight));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* spokenButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // The spoken name is set once; a caller that changes the button's text later must set this
    // too.
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace PhotoToolWidgets
