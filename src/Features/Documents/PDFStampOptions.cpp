#include "Features/Documents/PDFStampOptions.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Shared/AppTheme.h"

#include <cstddef>
#include <utility>

namespace {

// The text of `value`; the table's last case stands for any value it does not hold.
template <typename Enum, std::size_t N>
QString stampTextOrLast(const EnumText<Enum> (&table)[N], Enum value)
{
    const QString text = EnumTexts::text(table, value);
    return text.isEmpty() ? table[N - 1].text.toString() : text;
}

// Stored values, shown through the string tables.
constexpr EnumText<PDFWatermarkColor> watermarkColorNames[] = {
    {PDFWatermarkColor::Red, u"警示红"},
    {PDFWatermarkColor::Gray, u"商务灰"},
    {PDFWatermarkColor::Blue, u"深海蓝"},
    {PDFWatermarkColor::Black, u"墨黑色"},
};

constexpr EnumText<PDFSignaturePosition> signaturePositionNames[] = {
    {PDFSignaturePosition::BottomRight, u"右下角"},
    {PDFSignaturePosition::BottomLeft, u"左下角"},
    {PDFSignaturePosition::BottomCenter, u"底部居中"},
    {PDFSignaturePosition::Center, u"正中"},
};

} // namespace

const QList<PDFWatermarkPosition>& PDFWatermarkPositions::allCases()
{
    static const QList<PDFWatermarkPosition> cases = {PDFWatermarkPosition::Center, PDFWatermarkPosition::TopLeft,
                                                      PDFWatermarkPosition::BottomRight, PDFWatermarkPosition::Tile};
    return cases;
}

QString PDFWatermarkPositions::rawValue(PDFWatermarkPosition position)
{
    switch (position) {
    case PDFWatermarkPosition::Center:
        return L10N_VERBATIM("居中");
    case PDFWatermarkPosition::TopLeft:
        return L10N_VERBATIM("左上");
    case PDFWatermarkPosition::BottomRight:
        return L10N_VERBATIM("右下");
    case PDFWatermarkPosition::Tile:
        break;
    }
    return L10N_VERBATIM("密集平铺");
}

std::optional<PDFWatermarkPosition> PDFWatermarkPositions::fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), &PDFWatermarkPositions::rawValue, raw);
}

QString PDFWatermarkPositions::title(PDFWatermarkPosition position)
{
    switch (position) {
    case PDFWatermarkPosition::Center:
        return AppLocalization::string(QStringLiteral("pdf-stamp.position.center"));
    case PDFWatermarkPosition::TopLeft:
        return AppLocalization::string(QStringLiteral("pdf-stamp.position.top-left"));
    case PDFWatermarkPosition::BottomRight:
        return AppLocalization::string(QStringLiteral("pdf-stamp.position.bottom-right"));
    case PDFWatermarkPosition::Tile:
        break;
    }
    // Looked up like the other segments, so an English screen reads English.
    return AppLocalization::string(QStringLiteral("密集平铺"));
}

const QList<PDFWatermarkColor>& PDFWatermarkColors::allCases()
{
    static const QList<PDFWatermarkColor> cases = EnumTexts::cases(watermarkColorNames);
    return cases;
}

QString PDFWatermarkColors::rawValue(PDFWatermarkColor color)
{
    return stampTextOrLast(watermarkColorNames, color);
}

std::optional<PDFWatermarkColor> PDFWatermarkColors::fromRawValue(QStringView raw)
{
    return EnumTexts::find(watermarkColorNames, raw);
}

QColor PDFWatermarkColors::color(PDFWatermarkColor color)
{
    switch (color) {
    case PDFWatermarkColor::Red:
        return AppTheme::systemRed();
    case PDFWatermarkColor::Gray:
        return AppTheme::systemGray();
    case PDFWatermarkColor::Blue:
        return AppTheme::srgb(0.05, 0.35, 0.75);
    case PDFWatermarkColor::Black:
        break;
    }
    return QColor(Qt::black);
}

const QList<PDFSignaturePosition>& PDFSignaturePositions::allCases()
{
    static const QList<PDFSignaturePosition> cases = EnumTexts::cases(signaturePositionNames);
    return cases;
}

QString PDFSignaturePositions::rawValue(PDFSignaturePosition position)
{
    return stampTextOrLast(signaturePositionNames, position);
}

std::optional<PDFSignaturePosition> PDFSignaturePositions::fromRawValue(QStringView raw)
{
    return EnumTexts::find(signaturePositionNames, raw);
}

SignatureRelativePlacement PDFSignaturePositions::placement(PDFSignaturePosition position)
{
    static constexpr std::pair<PDFSignaturePosition, SignatureRelativePlacement> placements[] = {
        {PDFSignaturePosition::BottomRight, {0.8, 0.88, 0.28}},
        {PDFSignaturePosition::BottomLeft, {0.2, 0.88, 0.28}},
        {PDFSignaturePosition::BottomCenter, {0.5, 0.88, 0.28}},
    };
    for (const auto& [quick, place] : placements)
        if (quick == position)
            return place;
    // The centre, and any position the list does not hold.
    return {0.5, 0.5, 0.32};
}

QString PDFStampOptions::trimmedWatermark() const
{
    return watermark.trimmed();
}
