#pragma once

#include <QFont>

// Fonts of the window: the default UI font at a size in device-independent pixels, scaled
// by the interface text-size setting (read when the font is made; the window rebuilds its
// content when the setting changes).
namespace AppFont {
QFont font(double size, QFont::Weight weight = QFont::Normal);
// The factor of the stored text size (15/17, 1, 19/17 or 23/17).
double scale();
// A size in device-independent pixels, scaled.
double scaled(double size);
} // namespace AppFont
