#include "Core/Services/ImageEncodingOptions.h"

#include "Core/Models/RawValue.h"

namespace CompressionLevels {

QString rawValue(CompressionLevel level)
{
    switch (level) {
    case CompressionLevel::Light:
        return QStringLiteral("light");
    case CompressionLevel::Standard:
        return QStringLiteral("standard");
    case CompressionLevel::High:
        return QStringLiteral("high");
    }
    return {};
}

std::optional<CompressionLevel> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), rawValue, raw);
}

const QList<CompressionLevel>& allCases()
{
    static const QList<CompressionLevel> cases{CompressionLevel::Light, CompressionLevel::Standard,
                                               CompressionLevel::High};
    return cases;
}

double quality(CompressionLevel level)
{
    static constexpr double table[] = {0.85, 0.65, 0.42};
    return table[allCases().indexOf(level)];
}

} // namespace CompressionLevels

namespace ImageOutputFormats {

QString rawValue(ImageOutputFormat format)
{
    switch (format) {
    case ImageOutputFormat::Jpeg:
        return QStringLiteral("jpeg");
    case ImageOutputFormat::Png:
        return QStringLiteral("png");
    case ImageOutputFormat::Heic:
        return QStringLiteral("heic");
    case ImageOutputFormat::Pdf:
        return QStringLiteral("pdf");
    }
    return {};
}

std::optional<ImageOutputFormat> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), rawValue, raw);
}

const QList<ImageOutputFormat>& allCases()
{
    static const QList<ImageOutputFormat> cases{ImageOutputFormat::Jpeg, ImageOutputFormat::Png,
                                                ImageOutputFormat::Heic, ImageOutputFormat::Pdf};
    return cases;
}

} // namespace ImageOutputFormats
