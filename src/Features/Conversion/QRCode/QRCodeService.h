#pragma once

#include "Core/Models/RawValue.h"
#include "Core/Services/FileExportService.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// The colour of a generated code's dark modules; the light modules and the margin are white.
enum class QRCodePalette { Black, Blue, Green, Purple };

struct QRCodePalettes : EnumRawValues<QRCodePalettes, QRCodePalette> {
    static constexpr EnumText<QRCodePalette> rawValues[] = {
        {QRCodePalette::Black, u"black"},
        {QRCodePalette::Blue, u"blue"},
        {QRCodePalette::Green, u"green"},
        {QRCodePalette::Purple, u"purple"},
    };
    static QColor color(QRCodePalette palette);
    // The name the colour picker shows, in the chosen language.
    static QString displayName(QRCodePalette palette);
};

// Where a centre picture sits on a code picture of a given size (all in points).
struct QRCodeLogoGeometry {
    double side = 0; // 0.22 × the shorter side
    QRectF logo;     // centred square of `side`
    QRectF plate;    // the white plate: the logo square grown by 0.12 × side on every side
    double plateRadius = 0;
    double clipRadius = 0;
    static QRCodeLogoGeometry of(const QSizeF& pictureSize);
};

// Draws QR codes as PNG files in the output folder and reads the codes a picture shows.
// A plain value; every call stands alone and is safe on any thread.
class QRCodeService {
public:
    static constexpr int kModulePixels = 16;
    static constexpr int kMarginModules = 4;

    // `devicePixelRatio` scales a code with a centre picture, as on the screen it was made for.
    explicit QRCodeService(FileExportService exporter, qreal devicePixelRatio = 1.0);

    // Writes "qrcode-<UUID>.png" for `text` exactly as given (its UTF-8 bytes in 8-bit mode),
    // level H with a centre picture and M without, and returns its path. Throws
    // ProcessingError::noInput (blank text), ProcessingError::unableToWrite (too long for the
    // level, or no PNG), FileSystemError (the write). Nothing is left behind on failure.
    QString generate(const QString& text, QRCodePalette palette, const std::optional<QImage>& logo) const;

    // The code alone: 16 pixels a module in the palette colour on white with a 4-module
    // margin. Throws ProcessingError::unableToWrite when the bytes do not fit the level.
    static QImage render(const QByteArray& payload, QRCodePalette palette, bool highCorrection);
    // The same at `modulePixels` pixels a module with a margin of `marginModules`.
    static QImage render(const QByteArray& payload, QRCodePalette palette, bool highCorrection, int modulePixels,
                         int marginModules);
    // The code with `logo` stretched into its centre on a rounded white plate, drawn at
    // `devicePixelRatio` pixels a point.
    static QImage embedLogo(const QImage& logo, const QImage& code, qreal devicePixelRatio);

    // The payloads of the QR codes in `image`, in the reader's order with duplicates kept
    // (faint and inverted codes too, see BarcodeReader). Never throws: any failure is an empty
    // list. A payload is its bytes read as UTF-8 when they are valid UTF-8.
    static QStringList decode(const QImage& image);

private:
    FileExportService m_exporter;
    qreal m_devicePixelRatio;
};
