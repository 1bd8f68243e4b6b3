#pragma once

#include "Shared/Components/FileDialogPhotoPicker.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class PrimaryToolActionButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The pieces the photo tools' screens (collage, long image, grid slice, icons, watermark and
// redaction) build alike.
namespace PhotoToolWidgets {

// The model a screen shows: the caller's (tests) or a live one that picks through the file
// dialog, given `extra` before its parent; either way the screen owns it.
template <typename Model, typename... Extra>
Model* ownedModel(Model* given, QWidget* screen, Extra&&... extra)
{
    Model* model = given ? given
                         : new Model(std::make_shared<FileDialogPhotoPicker>(screen), Model::Environment::live(),
                                     std::forward<Extra>(extra)..., screen);
    model->setParent(screen);
    return model;
}

// The tint of the screens' headings, cards and focus rings: the enhancement category's.
QColor accent();

// A card named `name` on the tool surface, without a layout yet.
QWidget* surfaceCard(const QString& name, QWidget* parent);

// The same card with its column: `layout` gets it, `padding` in from every edge and its rows
// `spacing` apart.
QWidget* card(const QString& name, QWidget* parent, int padding, int spacing, QVBoxLayout** layout);

// The head of a preview: the symbol and the localised title in the accent, then a stretch that
// anything added after it is pushed right by.
QHBoxLayout* previewHead(const QString& symbol, const QString& titleKey, QWidget* parent);

// The section a picture preview stands in: its column (8 px apart), and in it a head of the
// symbol and the localised title in the accent; the caller adds the picture and whatever else
// the head shows.
struct PreviewSection {
    QWidget* widget = nullptr;
    QVBoxLayout* column = nullptr;
    QHBoxLayout* head = nullptr;
    QLabel* title = nullptr;
};
PreviewSection previewSection(const QString& name, const QString& symbol, const QString& titleKey, QWidget* parent);

// The red note under the photo picker (why a pick was refused), wrapped, named `name`.
QLabel* pickerNotice(const QString& name, QWidget* parent);

// A small button of the localised `key` in the caption font of `weight`, named `name`.
QPushButton* captionButton(const QString& key, const QString& name, QFont::Weight weight, QWidget* parent);

// A button showing `text`, named `objectName` and spoken as its text, with a pointing cursor.
QPushButton* spokenButton(const QString& text, const QString& objectName, QWidget* parent);

} // namespace PhotoToolWidgets
