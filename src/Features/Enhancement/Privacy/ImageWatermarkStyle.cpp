/*
 * Maps a watermark's corner and colour choices to localized titles, looked up by a fixed prefix
 * plus the enum's raw text, and to the text and shadow colours the renderer draws with.
 */
#include "Features/Enhancement/Privacy/ImageWatermarkStyle.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppTheme.h"

QString ImageWatermarkCorners::titleKey(ImageWatermarkCorner corner)
{
    return QStringLiteral("image-watermark.corner.") + rawValue(corner);
}

QString ImageWatermarkCorners::title(ImageWatermarkCorner corner)
{
    return AppLocalization::string(titleKey(corner));
}

QString ImageWatermarkColors::titleKey(ImageWatermarkColor color)
{
    return QStringLiteral("image-watermark.color.") + rawValue(color);
}

QString ImageWatermarkColors::title(ImageWatermarkColor color)
{
    return AppLocalization::string(titleKey(color));
}

QColor ImageWatermarkColors::textColor(ImageWatermarkColor color)
{
    switch (color) {
    case ImageWatermarkColor::white:
        return Qt::white;
    case ImageWatermarkColor::black:
        return Qt::black;
    case ImageWatermarkColor::red:
        return AppTheme::systemRed();
    case ImageWatermarkColor::gray:
        // Gray leaves the switch instead of returning, so a value outside the enumeration also
        // ends at the gray below, the same colour that unknownReadsAs names.
        break;
    }
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
}

QColor ImageWatermarkColors::shadowColor(ImageWatermarkColor color)
{
    return color == ImageWatermarkColor::white ? QColor::fromRgbF(0, 0, 0, 0.65f) : QColor::fromRgbF(1, 1, 1, 0.65f);
}
