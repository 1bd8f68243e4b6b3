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

// What the screens of these tools share: how each takes its model, and the parts it is built
// from.
namespace EnhancementScreen {
// The model `screen` runs on: `given` (a caller's, in tests) or a live one that picks its photos
// through a `Picker` over the screen.
template <typename Model, typename Picker = FileDialogPhotoPicker>
Model* givenOrLive(Model* given, QWidget* screen)
{
    return given ? given : new Model(std::make_shared<Picker>(screen), Model::Environment::live(), screen);
}

// `screen` becomes the owner of `model` (the caller's in tests, else its own), takes
// `objectName` and shows `title` (already localised) as its window title.
void adopt(QWidget* screen, QObject* model, const QString& objectName, const QString& title);

// adopt(), then the screen's `build`, then its `render` now and after every change of the
// model's state.
template <typename Screen, typename Model>
void start(Screen* screen, Model* model, const QString& objectName, const QString& title, void (Screen::*build)(),
           void (Screen::*render)())
{
    adopt(screen, model, objectName, title);
    (screen->*build)();
    QObject::connect(model, &Model::stateChanged, screen, render);
    (screen->*render)();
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
