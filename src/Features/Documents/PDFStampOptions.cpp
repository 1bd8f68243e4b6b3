#include "Features/Documents/PDFStampOptions.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Shared/AppTheme.h"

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
    static const QList<PDFWatermarkColor> cases = {PDFWatermarkColor::Red, PDFWatermarkColor::Gray,
                                                   PDFWatermarkColor::Blue, PDFWatermarkColor::Black};
    return cases;
}

QString PDFWatermarkColors::rawValue(PDFWatermarkColor color)
{
    switch (color) {
    case PDFWatermarkColor::Red:
        return QStringLiteral("警示红");
    case PDFWatermarkColor::Gray:
        return QStringLiteral("商务灰");
    case PDFWatermarkColor::Blue:
        return QStringLiteral("深海蓝");
    case PDFWatermarkColor::Black:
        break;
    }
    return QStringLiteral("墨黑色");
}

std::optional<PDFWatermarkColor> PDFWatermarkColors::fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), &PDFWatermarkColors::rawValue, raw);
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
    static const QList<PDFSignaturePosition> cases = {PDFSignaturePosition::BottomRight,
                                                      PDFSignaturePosition::BottomLeft,
                                                      PDFSignaturePosition::BottomCenter, PDFSignaturePosition::Center};
    return cases;
}

QString PDFSignaturePositions::rawValue(PDFSignaturePosition position)
{
    switch (position) {
    case PDFSignaturePosition::BottomRight:
        return QStringLiteral("右下角");
    case PDFSignaturePosition::BottomLeft:
        return QStringLiteral("左下角");
    case PDFSignaturePosition::BottomCenter:
        return QStringLiteral("底部居中");
    case PDFSignaturePosition::Center:
        break;
    }
    return QStringLiteral("正中");
}

std::optional<PDFSignaturePosition> PDFSignaturePositions::fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), &PDFSignaturePositions::rawValue, raw);
}

SignatureRelativePlacement PDFSignaturePositions::placement(PDFSignaturePosition position)
{
    switch (position) {
    case PDFSignaturePosition::BottomRight:
        return {0.8, 0.88, 0.28};
    case PDFSignaturePosition::BottomLeft:
        return {0.2, 0.88, 0.28};
    case PDFSignaturePosition::BottomCenter:
        return {0.5, 0.88, 0.28};
    case PDFSignaturePosition::Center:
        break;
    }
    return {0.5, 0.5, 0.32};
}

QString PDFStampOptions::trimmedWatermark() const
{
    return watermark.trimmed();
}
