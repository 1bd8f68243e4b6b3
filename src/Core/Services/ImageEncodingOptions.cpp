#include "Core/Services/ImageEncodingOptions.h"

#include "Core/Models/RawValue.h"

namespace CompressionLevels {

constexpr EnumText<CompressionLevel> levelNames[] = {
    {CompressionLevel::Light, u"light"},
    {CompressionLevel::Standard, u"standard"},
    {CompressionLevel::High, u"high"},
};

QString rawValue(CompressionLevel level)
{
    return EnumTexts::text(levelNames, level);
}

std::optional<CompressionLevel> fromRawValue(QStringView raw)
{
    return EnumTexts::find(levelNames, raw);
}

const QList<CompressionLevel>& allCases()
{
    static const QList<CompressionLevel> cases = EnumTexts::cases(levelNames);
    return cases;
}

double quality(CompressionLevel level)
{
    static constexpr double table[] = {0.85, 0.65, 0.42};
    return table[allCases().indexOf(level)];
}

} // namespace CompressionLevels

namespace ImageOutputFormats {

constexpr EnumText<ImageOutputFormat> formatNames[] = {
    {ImageOutputFormat::Jpeg, u"jpeg"},
    {ImageOutputFormat::Png, u"png"},
    {ImageOutputFormat::Heic, u"heic"},
    {ImageOutputFormat::Pdf, u"pdf"},
};

QString rawValue(ImageOutputFormat format)
{
    return EnumTexts::text(formatNames, format);
}

std::optional<ImageOutputFormat> fromRawValue(QStringView raw)
{
    return EnumTexts::find(formatNames, raw);
}

const QList<ImageOutputFormat>& allCases()
{
    static const QList<ImageOutputFormat> cases = EnumTexts::cases(formatNames);
    return cases;
}

} // namespace ImageOutputFormats
