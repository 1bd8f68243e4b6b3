#include "Features/Enhancement/Privacy/ImageWatermarkStyle.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Shared/AppTheme.h"

namespace ImageWatermarkCorners {

const QList<ImageWatermarkCorner>& allCases()
{
    using C = ImageWatermarkCorner;
    static const QList<C> cases{C::topLeading,     C::topTrailing, C::bottomLeading,
                                C::bottomTrailing, C::center,      C::tiled};
    return cases;
}

QString rawValue(ImageWatermarkCorner corner)
{
    switch (corner) {
    case ImageWatermarkCorner::topLeading:
        return QStringLiteral("topLeading");
    case ImageWatermarkCorner::topTrailing:
        return QStringLiteral("topTrailing");
    case ImageWatermarkCorner::bottomLeading:
        return QStringLiteral("bottomLeading");
    case ImageWatermarkCorner::bottomTrailing:
        return QStringLiteral("bottomTrailing");
    case ImageWatermarkCorner::center:
        return QStringLiteral("center");
    case ImageWatermarkCorner::tiled:
        break;
    }
    return QStringLiteral("tiled");
}

std::optional<ImageWatermarkCorner> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), rawValue, raw);
}

QString titleKey(ImageWatermarkCorner corner)
{
    return QStringLiteral("image-watermark.corner.") + rawValue(corner);
}

QString title(ImageWatermarkCorner corner)
{
    return AppLocalization::string(titleKey(corner));
}

} // namespace ImageWatermarkCorners

namespace ImageWatermarkColors {

const QList<ImageWatermarkColor>& allCases()
{
    using C = ImageWatermarkColor;
    static const QList<C> cases{C::white, C::black, C::red, C::gray};
    return cases;
}

QString rawValue(ImageWatermarkColor color)
{
    switch (color) {
    case ImageWatermarkColor::white:
        return QStringLiteral("white");
    case ImageWatermarkColor::black:
        return QStringLiteral("black");
    case ImageWatermarkColor::red:
        return QStringLiteral("red");
    case ImageWatermarkColor::gray:
        break;
    }
    return QStringLiteral("gray");
}

std::optional<ImageWatermarkColor> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), rawValue, raw);
}

QString titleKey(ImageWatermarkColor color)
{
    return QStringLiteral("image-watermark.color.") + rawValue(color);
}

QString title(ImageWatermarkColor color)
{
    return AppLocalization::string(titleKey(color));
}

QColor textColor(ImageWatermarkColor color)
{
    switch (color) {
    case ImageWatermarkColor::white:
        return Qt::white;
    case ImageWatermarkColor::black:
        return Qt::black;
    case ImageWatermarkColor::red:
        return AppTheme::systemRed();
    case ImageWatermarkColor::gray:
        break;
    }
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
}

QColor shadowColor(ImageWatermarkColor color)
{
    return color == ImageWatermarkColor::white ? QColor::fromRgbF(0, 0, 0, 0.65f) : QColor::fromRgbF(1, 1, 1, 0.65f);
}

} // namespace ImageWatermarkColors
