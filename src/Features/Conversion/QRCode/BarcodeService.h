#pragma once

#include "Core/Services/FileExportService.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// The colour of a barcode's bars and caption; its raw value is the name the picker shows.
enum class BarcodePalette { Black, Blue, DarkGreen, DarkRed };

namespace BarcodePalettes {
const QList<BarcodePalette>& allCases();
QString rawValue(BarcodePalette palette);
std::optional<BarcodePalette> fromRawValue(QStringView raw);
QColor color(BarcodePalette palette);
// The colour's name in the chosen language.
QString displayName(BarcodePalette palette);
} // namespace BarcodePalettes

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
