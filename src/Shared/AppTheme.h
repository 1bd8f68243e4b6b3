#pragma once

#include "Core/Models/ToolDefinition.h"

#include <QColor>
#include <QString>

#include <optional>

// A two-colour linear gradient from the top-leading to the bottom-trailing corner.
struct IconGradient {
    QColor first;
    QColor second;
    friend bool operator==(const IconGradient&, const IconGradient&) = default;
};

// The program's fixed colours. The window always draws in light mode, so each colour is a
// single sRGB value.
namespace AppTheme {
QColor srgb(double red, double green, double blue, double opacity = 1.0);

// Base colours.
QColor ink();      // primary text
QColor mutedInk(); // secondary text, neutral symbols
QColor canvas();   // background of full pages
QColor teal();     // the window's tint

// The platform's standard light-mode colours used by a few fixed gradients.
QColor systemTeal();
QColor systemBlue();
QColor systemOrange();
QColor systemRed();
QColor systemGreen();
QColor systemYellow();
QColor systemGray();

QColor accent(ToolCategory category);
// The tile gradient of a tool or page id; the id's own colours decide first (the tools' table,
// or the "all-tools" gallery's), then the category, then the "all-tools" gradient.
IconGradient iconGradient(const std::optional<QString>& id, std::optional<ToolCategory> category);
} // namespace AppTheme
