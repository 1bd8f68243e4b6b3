/*
 * Builds the cards, chips and buttons of the annotation controls and restyles them when the
 * current value changes. The builders pass the given parent on to the new widget and apply fonts,
 * icons and style sheets in one place. The sheets set here have no rule for the checked state, so
 * a change of the current value shows only after setChipCurrent or setValueButtonCurrent has
 * written a new sheet. Callers therefore run these setters for the old and the new current button
 * alike.
 */
#include "Features/Enhancement/Annotation/AnnotationControlStyle.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Composition/PhotoToolWidgets.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QPushButton>

namespace AnnotationControlStyle {

QColor accent()
{
    return PhotoToolWidgets::accent();
}

QWidget* card(const QString& objectName, int padding, QWidget* parent)
{
    QWidget* card = PhotoToolWidgets::surfaceCard(objectName, parent);
    // Constructing the layout with the card installs it, which is how callers reach it through
    // layout(). The card must arrive without a layout, since Qt does not replace an existing one.
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(padding, padding, padding, padding);
    return card;
}

QPushButton* chip(const QString& text, const QString& symbol, const QString& objectName, double fill, QWidget* parent)
{
    auto* chip = new QPushButton(ButtonText::escaped(text), parent);
    chip->setObjectName(objectName);
    // The spoken name takes the text as given; only the visible label goes through
    // ButtonText::escaped.
    chip->setAccessibleName(text);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(AppFont::font(AppFont::kCaption, symbol.isEmpty() ? QFont::Bold : QFont::DemiBold));
    if (!symbol.isEmpty()) {
        chip->setIcon(SymbolImage::icon(symbol, AppTheme::ink()));
        chip->setIconSize(QSize(13, 13));
    }
    // Has to come after the icon is set, because setChipCurrent chooses the padding by whether the
    // chip has one.
    setChipCurrent(chip, false, fill);
    return chip;
}

void setChipCurrent(QPushButton* chip, bool current, double fill)
{
    // A click toggles a checkable button by itself, so this puts the checked state back to what
    // the caller says is current. It can emit toggled, but not clicked, so a handler on clicked is
    // not entered again.
    chip->setChecked(current);
    const QString padding = chip->icon().isNull() ? QStringLiteral("6px 10px") : QStringLiteral("8px 12px");
    // The four-argument arg() fills all places in one pass, so text inserted for one place is not
    // searched for the next.
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                       " border-radius: 15px; padding: %4; }")
                            .arg(current ? WidgetStyle::rgba(accent(), fill) : QStringLiteral("white"),
                                 WidgetStyle::rgba(AppTheme::ink()),
                                 current ? WidgetStyle::rgba(accent()) : WidgetStyle::rgba(AppTheme::ink(), 0.12),
                                 padding));
}

QPushButton* button(const QString& textKey, const QString& symbol, const QString& objectName, bool prominent,
                    QWidget* parent)
{
    // The key is looked up once, at creation; the button keeps that text afterwards.
    const QString text = AppLocalization::string(textKey);
    auto* button = new QPushButton(ButtonText::escaped(text), parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFont::font(AppFont::kSubheadline, prominent ? QFont::DemiBold : QFont::Normal));
    const QColor foreground = prominent ? QColor(Qt::white) : accent();
    if (!symbol.isEmpty())
        button->setIcon(SymbolImage::icon(symbol, foreground));
    // The disabled rule is the same for both looks: a disabled prominent button loses its accent
    // fill and turns grey like a plain one.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: %3; border-radius: 8px; padding: 6px 12px; }"
                       "QPushButton:disabled { color: %4; background: %5; }")
            .arg(prominent ? WidgetStyle::rgba(accent()) : WidgetStyle::rgba(accent(), 0.12),
                 WidgetStyle::rgba(foreground), QStringLiteral("none"), WidgetStyle::rgba(AppTheme::mutedInk()),
                 WidgetStyle::rgba(AppTheme::ink(), 0.06)));
    return button;
}

void setValueButtonCurrent(QPushButton* button, bool current)
{
    // setChecked has no effect on a button that is not checkable, so the caller must have made it
    // so; the colour below changes either way.
    button->setChecked(current);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                         " padding: 6px 10px; }")
                              .arg(WidgetStyle::rgba(AppTheme::ink(), 0.06),
                                   WidgetStyle::rgba(current ? accent() : AppTheme::mutedInk())));
}

QPushButton* symbolButton(const QString& symbol, const QColor& color, const QString& accessibleKey,
                          const QString& objectName, QWidget* parent)
{
    QPushButton* button = WidgetStyle::iconButton(symbol, color, accessibleKey, objectName, parent);
    button->setMinimumSize(36, 36);
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace AnnotationControlStyle
