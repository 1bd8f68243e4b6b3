/*
 * Makes the small pieces that composition screens have in common: cards, preview heads, notices
 * and caption buttons. The functions keep no state; each builds a new piece under the parent it is
 * given, and accent() supplies the one tint used by cards and heads.
 */
#include "Features/Enhancement/Composition/CompositionWidgets.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace CompositionWidgets {

QColor accent()
{
    return AppTheme::accent(ToolCategory::Enhancement);
}

QWidget* card(const QString& name, QWidget* parent, int padding, int spacing, QVBoxLayout** layout)
{
    QWidget* card = WidgetStyle::namedWidget(name, parent);
    ToolSurface::apply(card, accent());
    *layout = WidgetStyle::columnLayout(card, spacing, QMargins(padding, padding, padding, padding));
    return card;
}

// The labels belong to `parent` but the returned layout has no owner yet, so the caller must add
// it to a layout of that same widget.
QHBoxLayout* previewHead(const QString& symbol, const QString& titleKey, QWidget* parent)
{
    auto* head = new QHBoxLayout;
    head->setSpacing(4);
    head->addWidget(WidgetStyle::symbolLabel(symbol, 12, accent(), parent));
    head->addWidget(WidgetStyle::textLabel(AppLocalization::string(titleKey),
                                           AppFont::font(AppFont::kCaption, QFont::DemiBold), accent(), parent));
    head->addStretch(1);
    return head;
}

QLabel* pickerNotice(const QString& name, QWidget* parent)
{
    // Starts without text; the caller sets the message and decides when it shows.
    QLabel* notice = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::systemRed(), parent);
    notice->setObjectName(name);
    notice->setWordWrap(true);
    return notice;
}

QPushButton* captionButton(const QString& key, const QString& name, QFont::Weight weight, QWidget* parent)
{
    // QPushButton reads "&" as a shortcut marker, so the localised text is escaped first.
    auto* button = new QPushButton(ButtonText::escaped(AppLocalization::string(key)), parent);
    button->setObjectName(name);
    button->setFont(AppFont::font(AppFont::kCaption, weight));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace CompositionWidgets
