#pragma once

#include <QColor>
#include <QString>

class QPushButton;
class QWidget;

// The look the annotation controls share: the accent of the image tools, capsule chips and
// plain bordered buttons that turn the accent colour when they show the current value.
namespace AnnotationControlStyle {
QColor accent();
// A card on the tool surface named `objectName` (empty: unnamed) whose column, `padding` in from
// every edge, takes the card's content through layout().
QWidget* card(const QString& objectName, int padding, QWidget* parent);
// A capsule chip (`fill` is the accent's opacity while current).
QPushButton* chip(const QString& text, const QString& symbol, const QString& objectName, double fill, QWidget* parent);
void setChipCurrent(QPushButton* chip, bool current, double fill);
// A bordered button with an optional symbol; `prominent` fills it with the accent.
QPushButton* button(const QString& textKey, const QString& symbol, const QString& objectName, bool prominent,
                    QWidget* parent);
// A bordered button that shows `text` in the accent colour while current, muted otherwise.
void setValueButtonCurrent(QPushButton* button, bool current);
// A button that shows only a symbol, at least 36 × 36, spoken as the text of `accessibleKey`.
QPushButton* symbolButton(const QString& symbol, const QColor& color, const QString& accessibleKey,
                          const QString& objectName, QWidget* parent);
} // namespace AnnotationControlStyle
