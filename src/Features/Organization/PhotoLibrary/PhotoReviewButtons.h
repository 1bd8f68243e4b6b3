#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPushButton;
class QWidget;

// The small buttons of the photo-review bars (select all, delete, incremental scan…).
namespace PhotoReviewButtons {
// A small bordered (or, prominent, filled) button in `tint`, as tall as `font` needs.
QPushButton* makeSmallButton(const QString& name, bool prominent, const QColor& tint, const QFont& font,
                             QWidget* parent);
// The fixed height of a small button whose label is set in `font`.
int smallButtonHeight(const QFont& font);
// A group's delete button: shown, with the count, while `count` of its photos are selected.
void showGroupDeleteCount(QPushButton* button, qsizetype count);
} // namespace PhotoReviewButtons
