#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The pieces the composition screens build alike.
namespace CompositionWidgets {

// The tint of the screens' headings and cards: the enhancement category's.
QColor accent();

// A card named `name` on the tool surface; `layout` gets its column, `padding` in from every
// edge and its rows `spacing` apart.
QWidget* card(const QString& name, QWidget* parent, int padding, int spacing, QVBoxLayout** layout);

// The head of a preview: the symbol and the localised title in the accent, then a stretch that
// anything added after it is pushed right by.
QHBoxLayout* previewHead(const QString& symbol, const QString& titleKey, QWidget* parent);

// The red note under the photo picker (why a pick was refused), wrapped, named `name`.
QLabel* pickerNotice(const QString& name, QWidget* parent);

// A small button of the localised `key` in the caption font of `weight`, named `name`.
QPushButton* captionButton(const QString& key, const QString& name, QFont::Weight weight, QWidget* parent);

} // namespace CompositionWidgets
