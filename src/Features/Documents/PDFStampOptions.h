#pragma once

#include "Core/Models/RawValue.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Where the signature sits: its centre as fractions of the page from the top-left corner, and
// its width as a fraction of the page width.
struct SignatureRelativePlacement {
    double normalizedX = 0;
    double normalizedY = 0;
    double relativeWidth = 0;
    friend bool operator==(const SignatureRelativePlacement&, const SignatureRelativePlacement&) = default;
};

enum class PDFWatermarkPosition { Center, TopLeft, BottomRight, Tile };
enum class PDFWatermarkColor { Red, Gray, Blue, Black };
// The quick signature places offered as buttons.
enum class PDFSignaturePosition { BottomRight, BottomLeft, BottomCenter, Center };

namespace PDFWatermarkPositions {
const QList<PDFWatermarkPosition>& allCases();
QString rawValue(PDFWatermarkPosition position); // "居中", "左上", "右下", "密集平铺"
std::optional<PDFWatermarkPosition> fromRawValue(QStringView raw);
// The segment label, in the interface language.
QString title(PDFWatermarkPosition position);
} // namespace PDFWatermarkPositions

struct PDFWatermarkColors : EnumRawValues<PDFWatermarkColors, PDFWatermarkColor> {
    // Stored values, shown through the string tables.
    static constexpr EnumText<PDFWatermarkColor> rawValues[] = {
        {PDFWatermarkColor::Red, u"警示红"},
        {PDFWatermarkColor::Gray, u"商务灰"},
        {PDFWatermarkColor::Blue, u"深海蓝"},
        {PDFWatermarkColor::Black, u"墨黑色"},
    };
    // A value the table does not hold reads as this one.
    static constexpr PDFWatermarkColor unknownReadsAs = PDFWatermarkColor::Black;
    // The colour drawn, fully opaque.
    static QColor color(PDFWatermarkColor color);
};

struct PDFSignaturePositions : EnumRawValues<PDFSignaturePositions, PDFSignaturePosition> {
    static constexpr EnumText<PDFSignaturePosition> rawValues[] = {
        {PDFSignaturePosition::BottomRight, u"右下角"},
        {PDFSignaturePosition::BottomLeft, u"左下角"},
        {PDFSignaturePosition::BottomCenter, u"底部居中"},
        {PDFSignaturePosition::Center, u"正中"},
    };
    // A value the table does not hold reads as this one.
    static constexpr PDFSignaturePosition unknownReadsAs = PDFSignaturePosition::Center;
    static SignatureRelativePlacement placement(PDFSignaturePosition position);
};

// What a stamp run draws, besides the signature picture itself.
struct PDFStampOptions {
    QString watermark;
    double opacity = 0.25;
    double relativeFontSize = 0.09; // of the page's shorter side
    PDFWatermarkPosition position = PDFWatermarkPosition::Center;
    PDFWatermarkColor watermarkColor = PDFWatermarkColor::Red;
    bool repeatsOnEveryPage = true;           // else the first page only
    bool repeatsSignatureOnEveryPage = false; // else the last page only
    std::optional<SignatureRelativePlacement> signaturePlacement;
    friend bool operator==(const PDFStampOptions&, const PDFStampOptions&) = default;

    // The watermark text as drawn: white space and line breaks trimmed at both ends.
    QString trimmedWatermark() const;
    bool watermarksPage(qint64 index) const { return index == 0 || repeatsOnEveryPage; }
    bool signsPage(qint64 index, qint64 pageCount) const
    {
        return repeatsSignatureOnEveryPage || index == pageCount - 1;
    }
};
