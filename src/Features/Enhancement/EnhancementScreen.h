#pragma once

#include "Shared/Components/FileDialogPhotoPicker.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class PhotoPickerCard;
class PrimaryToolActionButton;
class QColor;
class QFont;
class QLabel;
class QWidget;
class ToolSurfaceCard;

// What the screens of these tools share: the live model of those that pick photos, and the
// parts they are built from.
namespace EnhancementScreen {
// The live model of `screen`, picking its photos through a `Picker` over the screen.
template <typename Model, typename Picker = FileDialogPhotoPicker>
Model* liveModel(QWidget* screen)
{
    return new Model(std::make_shared<Picker>(screen), Model::Environment::live(), screen);
}

// The card that picks the screen's photos, in teal, named `objectName`: `title` over `subtitle`.
PhotoPickerCard* pickerCard(const QString& objectName, const QString& title, const QString& subtitle, QWidget* parent);

// The screen's button that starts its work, in teal: `titleKey` beside `symbol`, named
// `objectName`, running `action` when pressed.
PrimaryToolActionButton* actionButton(const QString& objectName, const QString& titleKey, const QString& symbol,
                                      std::function<void()> action, QWidget* parent);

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
