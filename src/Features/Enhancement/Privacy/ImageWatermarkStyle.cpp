#include "Features/Enhancement/Privacy/ImageWatermarkStyle.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Features/Enhancement/Privacy/PrivacyEnumText.h"
#include "Shared/AppTheme.h"

constexpr EnumText<ImageWatermarkCorner> watermarkCornerRaws[] = {
    {ImageWatermarkCorner::topLeading, u"topLeading"},
    {ImageWatermarkCorner::topTrailing, u"topTrailing"},
    {ImageWatermarkCorner::bottomLeading, u"bottomLeading"},
    {ImageWatermarkCorner::bottomTrailing, u"bottomTrailing"},
    {ImageWatermarkCorner::center, u"center"},
    {ImageWatermarkCorner::tiled, u"tiled"},
};

constexpr EnumText<ImageWatermarkColor> watermarkColorRaws[] = {
    {ImageWatermarkColor::white, u"white"},
    {ImageWatermarkColor::black, u"black"},
    {ImageWatermarkColor::red, u"red"},
    {ImageWatermarkColor::gray, u"gray"},
};

namespace ImageWatermarkCorners {

const QList<ImageWatermarkCorner>& allCases()
{
    static const QList<ImageWatermarkCorner> cases = EnumTexts::cases(watermarkCornerRaws);
    return cases;
}

QString rawValue(ImageWatermarkCorner corner)
{
    return PrivacyEnumText::textOrLast(watermarkCornerRaws, corner);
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
    static const QList<ImageWatermarkColor> cases = EnumTexts::cases(watermarkColorRaws);
    return cases;
}

QString rawValue(ImageWatermarkColor color)
{
    return PrivacyEnumText::textOrLast(watermarkColorRaws, color);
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
