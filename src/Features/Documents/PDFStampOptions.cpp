#include "Features/Documents/PDFStampOptions.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppTheme.h"

#include <utility>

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
