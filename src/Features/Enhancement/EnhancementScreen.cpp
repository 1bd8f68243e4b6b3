/*
 * Builds the teal cards, symbol rows and labels that the tool screens share, so their look is set
 * in one place. Each function creates a new widget, hands it the given parent and returns it for
 * the caller to place in a layout.
 */
#include "Features/Enhancement/EnhancementScreen.h"

#include "Shared/AppTheme.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

namespace EnhancementScreen {

PhotoPickerCard* pickerCard(const QString& objectName, const QString& title, const QString& subtitle, QWidget* parent)
{
    auto* picker = new PhotoPickerCard(title, subtitle, AppTheme::teal(), parent);
    picker->setObjectName(objectName);
    return picker;
}

ToolSurfaceCard* card(const QString& objectName, QWidget* parent)
{
    auto* surface = new ToolSurfaceCard(AppTheme::teal(), nullptr, parent);
    surface->setObjectName(objectName);
    return surface;
}

QWidget* symbolRow(const QString& symbol, const QString& text, const QFont& font, const QColor& color, int spacing,
                   QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = WidgetStyle::rowLayout(row, spacing);
    // Two pixels less than the font's line height: a 16 px line gets a 14 px symbol.
    layout->addWidget(WidgetStyle::symbolLabel(symbol, QFontMetrics(font).height() - 2, color, row));
    layout->addWidget(WidgetStyle::textLabel(text, font, color, row));
    return row;
}

QLabel* renderedLabel(const QString& objectName, const QFont& font, const QColor& color, QWidget* parent, Lines lines)
{
    QLabel* label = WidgetStyle::textLabel({}, font, color, parent);
    label->setObjectName(objectName);
    // Set both ways, so the result does not depend on how the shared label helper leaves wrapping.
    label->setWordWrap(lines == Lines::Wrapped);
    return label;
}

} // namespace EnhancementScreen
