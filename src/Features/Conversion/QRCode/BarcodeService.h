#pragma once

#include "Core/Models/RawValue.h"
#include "Core/Services/FileExportService.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// The colour of a barcode's bars and caption; its raw value is the name the picker shows.
enum class BarcodePalette { Black, Blue, DarkGreen, DarkRed };

struct BarcodePalettes : EnumRawValues<BarcodePalettes, BarcodePalette> {
    static constexpr EnumText<BarcodePalette> rawValues[] = {
        {BarcodePalette::Black, u"经典黑"},
        {BarcodePalette::Blue, u"科技蓝"},
        {BarcodePalette::DarkGreen, u"深绿"},
        {BarcodePalette::DarkRed, u"深红"},
    };
    static QColor color(BarcodePalette palette);
    // The colour's name in the chosen language.
    static QString displayName(BarcodePalette palette);
};

// Draws Code 128 barcodes of ASCII texts as PNG files in the output folder, optionally with
// the text printed under the bars. A plain value; every call stands alone.
class BarcodeService {
public:
    static constexpr int kQuietZoneModules = 10;
    static constexpr int kBarHeight = 32; // rows of the symbol before scaling
    static constexpr int kScaleX = 8;
    static constexpr int kScaleY = 4;
    static constexpr int kMargin = 24;
    static constexpr int kCaptionBand = 36;

    // `devicePixelRatio` is the pixels per point the picture is drawn at.
    explicit BarcodeService(FileExportService exporter, qreal devicePixelRatio = 1.0);

    // Writes "barcode-<UUID>.png" for `text` trimmed and returns its path. Throws
    // ProcessingError::noInput (blank), ProcessingError::invalidQRCodeContent (a character
    // outside ASCII, or a control character, which a printed code cannot show),
    // ProcessingError::unableToWrite (no symbol or no PNG), FileSystemError (the write).
    QString generate(const QString& text, bool includeText, BarcodePalette palette) const;

    // The scaled symbol: bars in `color` on white, quiet zone included.
    static QImage renderBars(const QByteArray& ascii, const QColor& color);
    // The finished picture: white canvas 48 points wider and 48 (84 with the caption) taller.
    static QImage renderFinal(const QImage& bars, const QString& text, bool includeText, const QColor& textColor,
                              qreal devicePixelRatio);

private:
    FileExportService m_exporter;
    qreal m_devicePixelRatio;
};
