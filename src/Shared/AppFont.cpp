/*
 * Makes proportional and fixed-width fonts whose pixel size goes through scaled(), which looks up
 * the stored text size on each call.
 */
#include "Shared/AppFont.h"

#include "Core/Models/AppInterfaceTextSize.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>

namespace AppFont {

double scale()
{
    return AppInterfaceTextSizes::fontScale(AppInterfaceTextSizes::dynamicTypeSize(AppInterfaceTextSizes::stored()));
}

double scaled(double size)
{
    return size * scale();
}

QFont font(double size, QFont::Weight weight)
{
    QFont f = QGuiApplication::font();
    // Kept at 1 or more because Qt rejects a pixel size of zero; size 11 at factor 15/17 is 9.7,
    // so 10 pixels.
    f.setPixelSize(std::max(1, int(std::lround(scaled(size)))));
    f.setWeight(weight);
    return f;
}

QFont monospaced(double size, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(std::max(1, int(std::lround(scaled(size)))));
    f.setWeight(weight);
    return f;
}

} // namespace AppFont
