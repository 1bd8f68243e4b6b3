#pragma once

#include <QObject>
#include <QString>

#include <functional>

class PhotoPickerCard;
class PrimaryToolActionButton;
class QColor;
class QFont;
class QLabel;
class QWidget;
class ToolSurfaceCard;

// The parts the screens of these tools are built from.
namespace EnhancementScreen {
// The card that picks the screen's photos, in teal, named `objectName`: `title` over `subtitle`.
PhotoPickerCard* pickerCard(const QString& objectName, const QString& title, const QString& subtitle, QWidget* parent);

// A card of the screen, tinted teal, named `objectName`; its rows go into its content layout.
ToolSurfaceCard* card(const QString& objectName, QWidget* parent);

// A symbol as tall as `font`'s text followed by `text`, `spacing` apart, in `color`; clicks pass
// through to what lies below (a button or a header holds it).
QWidget* symbolRow(const QString& symbol, const QString& text, const QFont& font, const QColor& color, int spacing,
                   QWidget* parent);

enum class Lines { One, Wrapped };

// An empty plain-text label named `objectName`, in `font` and `color`, that the screen fills as
// it renders; `lines` says whether a long text breaks at the label's width.
QLabel* renderedLabel(const QString& objectName, const QFont& font, const QColor& color, QWidget* parent,
                      Lines lines = Lines::One);
} // namespace EnhancementScreen
