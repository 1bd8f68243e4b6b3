/*
 * Draws text as a QR code picture, saves it as a PNG, and reads the text of codes found in a
 * picture. generate() runs the whole path: refuse blank text, render() the modules, then either
 * embedLogo() or a reduction to two colours, then encode and write. The logo decides the error
 * correction level before anything is drawn, because a covered centre has to be made up for by
 * redundancy. render() and embedLogo() are static and work on their arguments alone; only
 * generate() uses the stored exporter and pixel ratio.
 */
#include "Features/Conversion/QRCode/QRCodeService.h"

#include "Core/Localization/AppLocalization.h"

#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Conversion/QRCode/QRCodePayload.h"
#include "Platform/Vision/BarcodeReader.h"

#include <QPainter>
#include <QBrush>
#include <QTransform>
#include <QStringDecoder>

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace {

// Bytes as text: UTF-8 when they are valid UTF-8, else the reader's own reading of them.
QString qrPayloadText(const QByteArray& bytes, const QString& fallback)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error, where a
    // stateful decoder would hold it back and wait for more.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() is lazy: the conversion to QString does the work, so it has to happen before
    // hasError() is asked.
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? fallback : text;
}

// The keys of the names the picker shows.
constexpr EnumText<QRCodePalette> qrPaletteNameKeys[] = {
    {QRCodePalette::Black, u"经典黑"},
    {QRCodePalette::Blue, u"海蓝"},
    {QRCodePalette::Green, u"森林绿"},
    {QRCodePalette::Purple, u"深紫"},
};

} // namespace

QColor QRCodePalettes::color(QRCodePalette palette)
{
    switch (palette) {
    case QRCodePalette::Black:
        return QColor::fromRgbF(0.08f, 0.10f, 0.15f);
    case QRCodePalette::Blue:
        return QColor::fromRgbF(0.05f, 0.36f, 0.85f);
    case QRCodePalette::Green:
        return QColor::fromRgbF(0.03f, 0.46f, 0.30f);
    case QRCodePalette::Purple:
        return QColor::fromRgbF(0.35f, 0.18f, 0.68f);
    }
    return Qt::black;
}

QString QRCodePalettes::displayName(QRCodePalette palette)
{
    return AppLocalization::string(EnumTexts::text(qrPaletteNameKeys, palette));
}

// For a 1000 × 1000 picture the logo is 220 wide and starts at 390. The plate adds 26.4 on each
// side, making 272.8, or about 7.4% of the picture's area. The radii are 70.4 for the plate and 44
// for the logo.
QRCodeLogoGeometry QRCodeLogoGeometry::of(const QSizeF& pictureSize)
{
    QRCodeLogoGeometry geometry;
    geometry.side = 0.22 * std::min(pictureSize.width(), pictureSize.height());
    const double s = geometry.side;
    geometry.logo = QRectF((pictureSize.width() - s) / 2, (pictureSize.height() - s) / 2, s, s);
    geometry.plate = geometry.logo.adjusted(-0.12 * s, -0.12 * s, 0.12 * s, 0.12 * s);
    geometry.plateRadius = 0.32 * s;
    geometry.clipRadius = 0.2 * s;
    return geometry;
}

// A zero, negative or NaN ratio becomes 1, since embedLogo() multiplies the canvas size by it and
// also divides by it.
QRCodeService::QRCodeService(FileExportService exporter, qreal devicePixelRatio)
    : m_exporter(std::move(exporter)), m_devicePixelRatio(devicePixelRatio > 0 ? devicePixelRatio : 1.0)
{
}

QImage QRCodeService::render(const QByteArray& payload, QRCodePalette palette, bool highCorrection)
{
    return render(payload, palette, highCorrection, kModulePixels, kMarginModules);
}

QImage QRCodeService::render(const QByteArray& payload, QRCodePalette palette, bool highCorrection, int modulePixels,
                             int marginModules)
{
    // Encoded as data, so the code carries exactly these bytes in 8-bit mode with no ECI header.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(payload.size()), reinterpret_cast<const unsigned char*>(payload.constData()), 0,
                          highCorrection ? QR_ECLEVEL_H : QR_ECLEVEL_M),
        &QRcode_free);
    if (!code || code->width <= 0)
        throw ProcessingError::unableToWrite(); // too long for the level, or out of memory
    const int modules = code->width;
    // The margin counts on both sides: 21 modules with the default margin of 4 and 16 pixels a
    // module give (21 + 8) × 16 = 464.
    const int side = (modules + 2 * marginModules) * modulePixels;
    QImage image(side, side, QImage::Format_RGB32);
    if (image.isNull())
        throw ProcessingError::unableToWrite();
    // A new QImage holds undefined pixels, and the loop below paints dark modules only, so the
    // light modules and the margin depend on this fill.
    image.fill(Qt::white);
    const QRgb dark = QRCodePalettes::color(palette).rgb();
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The library stores one byte a module, row by row, and the lowest bit alone says
            // whether it is dark; the other bits describe the module's role.
            if (!(code->data[y * modules + x] & 1))
                continue;
            const int left = (x + marginModules) * modulePixels;
            const int top = (y + marginModules) * modulePixels;
            for (int row = top; row < top + modulePixels; ++row) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
                std::fill(line + left, line + left + modulePixels, dark);
            }
        }
    }
    return image;
}

QImage QRCodeService::embedLogo(const QImage& logo, const QImage& code, qreal devicePixelRatio)
{
    const QSizeF size = code.size(); // the code's points are its pixels
    // The code is blown up pixel for pixel, so modules stay sharp squares; opaque, so the PNG
    // carries three bytes a pixel, not four.
    QImage canvas = code.scaled((size * devicePixelRatio).toSize(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                        .convertToFormat(QImage::Format_RGB32);
    if (canvas.isNull())
        throw ProcessingError::unableToWrite();
    // Must be set before the painter opens. From then on one painter unit is one pixel of the
    // original code, which is the unit the geometry below is computed in.
    canvas.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRCodeLogoGeometry geometry = QRCodeLogoGeometry::of(size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(geometry.plate, geometry.plateRadius, geometry.plateRadius);
    // The logo is stretched to the square's pixels once, then filled into the rounded square
    // as a brush: much faster than drawing it through a clip path.
    const QSize logoPixels = (geometry.logo.size() * devicePixelRatio).toSize().expandedTo(QSize(1, 1));
    QBrush logoBrush(logo.scaled(logoPixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // The brush holds device pixels and would tile from the canvas origin, so it is shrunk to
    // points and moved to the logo's corner. At ratio 2 a 464-pixel code has a logo of 102.08
    // points, hence 204 brush pixels scaled by one half.
    logoBrush.setTransform(
        QTransform(1 / devicePixelRatio, 0, 0, 1 / devicePixelRatio, geometry.logo.left(), geometry.logo.top()));
    painter.setBrush(logoBrush);
    painter.drawRoundedRect(geometry.logo, geometry.clipRadius, geometry.clipRadius);
    painter.end();
    return canvas;
}

QString QRCodeService::generate(const QString& text, QRCodePalette palette, const std::optional<QImage>& logo) const
{
    if (QRCodePayload::trimmed(text).isEmpty())
        throw ProcessingError::noInput();
    // A logo that is present but null counts as none, so it neither raises the level to H nor
    // reaches embedLogo().
    const bool withLogo = logo && !logo->isNull();
    QImage picture = render(text.toUtf8(), palette, withLogo);
    if (withLogo) {
        picture = embedLogo(*logo, picture, m_devicePixelRatio);
    } else {
        // Two colours exactly: an indexed PNG is a quarter of the pixels to compress.
        picture = picture.convertToFormat(QImage::Format_Indexed8,
                                          {QColor(Qt::white).rgb(), QRCodePalettes::color(palette).rgb()},
                                          Qt::ThresholdDither | Qt::AvoidDither);
    }
    const QString path = m_exporter.uniqueFilePath(QStringLiteral("qrcode"), QStringLiteral("png"));
    // The PNG is complete in memory before the write starts, so a failed encoding throws without a
    // partly written file.
    const QByteArray png = ImageFileWriter::encode(picture, StillImageFormat::Png);
    if (png.isEmpty())
        throw ProcessingError::unableToWrite();
    ImageFileWriter::writeBytesReportingSystemError(path, png);
    return path;
}

QStringList QRCodeService::decode(const QImage& image)
{
    QStringList payloads;
    for (const BarcodeReader::Reading& reading : BarcodeReader::read(image, BarcodeReader::Symbologies::qrCode))
        payloads << qrPayloadText(reading.bytes, reading.text);
    return payloads;
}
