#pragma once

#include <QFont>

// Fonts of the window: the default UI font at a size in device-independent pixels, scaled
// by the interface text-size setting (read when the font is made; the window rebuilds its
// content when the setting changes).
namespace AppFont {
// The named text styles of the screens, in device-independent pixels.
inline constexpr double kCaption2 = 11;
inline constexpr double kCaption = 12;
inline constexpr double kFootnote = 13;
inline constexpr double kSubheadline = 15;
inline constexpr double kHeadline = 17;
inline constexpr double kTitle3 = 20;
inline constexpr double kTitle2 = 22;

QFont font(double size, QFont::Weight weight = QFont::Normal);
// The system's fixed-width font at a size in device-independent pixels, scaled.
QFont monospaced(double size, QFont::Weight weight = QFont::Normal);
// The factor of the stored text size (15/17, 1, 19/17 or 23/17).
double scale();
// A size in device-independent pixels, scaled.
double scaled(double size);
} // namespace AppFont
