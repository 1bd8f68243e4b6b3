/*
 * Supplies the window's fixed colours and picks the accent and tile gradient of a tool or page.
 * Gradients are kept as six sRGB fractions, which make() turns into a pair of colours.
 * iconGradient() tries the id before the category, and each path through it ends in a gradient, so
 * callers need no fallback of their own.
 */
#include "Shared/AppTheme.h"

#include "Core/Models/ToolDescriptor.h"

#include <array>

namespace AppTheme {

QColor srgb(double red, double green, double blue, double opacity)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

QColor ink()
{
    return QColor(0, 0, 0);
}
QColor mutedInk()
{
    // Alpha 153 of 255 is 60 % opacity, so the shade seen depends on what lies beneath.
    return QColor(60, 60, 67, 153);
}
QColor canvas()
{
    return QColor(242, 242, 247);
}
QColor teal()
{
    return srgb(0.02, 0.67, 0.63);
}

QColor systemTeal()
{
    return QColor(48, 176, 199);
}
QColor systemBlue()
{
    return QColor(0, 122, 255);
}
QColor systemOrange()
{
    return QColor(255, 149, 0);
}
QColor systemRed()
{
    return QColor(255, 59, 48);
}
QColor systemGreen()
{
    return QColor(52, 199, 89);
}
QColor systemYellow()
{
    return QColor(255, 204, 0);
}
QColor systemGray()
{
    return QColor(142, 142, 147);
}

QColor accent(ToolCategory category)
{
    switch (category) {
    case ToolCategory::Documents:
        return srgb(0.18, 0.48, 0.96);
    case ToolCategory::Enhancement:
        return srgb(0.2, 0.57, 0.88);
    case ToolCategory::Organization:
        return srgb(0.18, 0.66, 0.57);
    case ToolCategory::Conversion:
        return srgb(0.3, 0.46, 0.88);
    }
    // A category that no case names gets the window's tint.
    return teal();
}

namespace {
// The gallery of all tools is no routed screen; every tool and page has its colours in the
// tools' table.
constexpr std::array<double, 6> kAllToolsGradient{0.05, 0.75, 0.7, 0.02, 0.55, 0.55};

// Numbers 0 to 2 are the red, green and blue of the first colour, 3 to 5 those of the second.
IconGradient make(const std::array<double, 6>& c)
{
    return {srgb(c[0], c[1], c[2]), srgb(c[3], c[4], c[5])};
}
} // namespace

IconGradient iconGradient(const std::optional<QString>& id, std::optional<ToolCategory> category)
{
    if (id) {
        // A row without its own gradient falls through, so a known id can still take its
        // category's colours.
        if (const ToolDescriptor* row = ToolDescriptors::find(*id); row && row->gradient)
            return make(*row->gradient);
        if (*id == u"all-tools")
            return make(kAllToolsGradient);
    }
    if (!category)
        return make(kAllToolsGradient);
    switch (*category) {
    case ToolCategory::Documents:
        return make({0.24, 0.56, 0.98, 0.12, 0.38, 0.88});
    case ToolCategory::Enhancement:
        return make({0.08, 0.75, 0.72, 0.02, 0.56, 0.58});
    case ToolCategory::Organization:
        return make({0.2, 0.78, 0.55, 0.08, 0.6, 0.42});
    case ToolCategory::Conversion:
        return make({0.48, 0.42, 0.96, 0.32, 0.26, 0.84});
    }
    return make(kAllToolsGradient);
}

} // namespace AppTheme
