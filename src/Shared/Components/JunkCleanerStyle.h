#pragma once

#include "Shared/AppFont.h"
#include "Shared/Components/WidgetStyle.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// The junk cleaner's look in one place: its text sizes, its colours and the small label
// builders every part of that screen uses, and the removal confirmation other screens show too.
namespace JunkCleanerStyle {
// Text styles: the shared named sizes.
using namespace AppFont;

QColor accent();
QColor green();
QColor orange();
QColor red();
QColor blue();
QColor grey();
QColor white();
// "rgba(…)" for style sheets, with the colour's own alpha times `opacity`.
using WidgetStyle::rgba;

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
// A label holding a symbol of `side` pixels.
QLabel* symbol(const QString& name, int side, const QColor& color, QWidget* parent);
void setSymbol(QLabel* label, const QString& name, int side, const QColor& color);
} // namespace JunkCleanerStyle
