/*
 * Turns text into a Code 128 picture and saves it as a PNG. generate() checks the text,
 * renderBars() enlarges the ZXing modules into pixels, and renderFinal() adds the white margin and
 * the optional caption at the screen's pixel ratio. Failures leave as exceptions, so a returned
 * path means that every step went through.
 */
#include "Features/Conversion/QRCode/BarcodeService.h"

#include "Core/Localization/AppLocalization.h"

#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Conversion/QRCode/QRCodePayload.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <string>

QString BarcodePalettes::displayName(BarcodePalette palette)
{
    // The raw value is the Chinese name, and the key of its translations.
    return AppLocalization::string(rawValue(palette));
}

QColor BarcodePalettes::color(BarcodePalette palette)
{
    switch (palette) {
    case BarcodePalette::Black:
        return QColor(0, 0, 0);
    case BarcodePalette::Blue:
        return QColor::fromRgbF(0.05f, 0.36f, 0.85f);
    case BarcodePalette::DarkGreen:
        return QColor::fromRgbF(0.03f, 0.46f, 0.30f);
    case BarcodePalette::DarkRed:
        return QColor::fromRgbF(0.75f, 0.15f, 0.15f);
    }
    // Reached only by a value outside the enumerators, since each listed case returns.
    return Qt::black;
}

// A ratio of zero, below zero or NaN fails the comparison and becomes 1.0; a zero would otherwise
// give renderFinal() an empty canvas.
BarcodeService::BarcodeService(FileExportService exporter, qreal devicePixelRatio)
    : m_exporter(std::move(exporter)), m_devicePixelRatio(devicePixelRatio > 0 ? devicePixelRatio : 1.0)
{
}

QImage BarcodeService::renderBars(const QByteArray& ascii, const QColor& color)
{
    ZXing::BitMatrix matrix;
    // ZXing throws on contents it cannot encode; callers get a ProcessingError instead.
    try {
        // Width 0: the symbol's own width; the quiet zone and the bar height are pinned here.
        // The writer's margin counts both sides together.
        matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128)
                     .setMargin(2 * kQuietZoneModules)
                     .encode(ascii.toStdString(), 0, kBarHeight);
    } catch (const std::exception&) {
        throw ProcessingError::unableToWrite();
    }
    if (matrix.width() <= 0 || matrix.height() <= 0)
        throw ProcessingError::unableToWrite();
    QImage bars(matrix.width() * kScaleX, matrix.height() * kScaleY, QImage::Format_RGB32);
    if (bars.isNull())
        throw ProcessingError::unableToWrite();
    // A new QImage holds undefined pixels, and the loop below paints only the dark modules.
    bars.fill(Qt::white);
    const QRgb dark = color.rgb();
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x) {
            if (!matrix.get(x, y))
                continue;
            // Each module becomes a block of kScaleX by kScaleY pixels. With a horizontal scale of
            // 3, for example, module 2 would fill pixels 6 to 8. Whole-number scaling keeps the
            // bar widths in exact proportion.
            for (int row = y * kScaleY; row < (y + 1) * kScaleY; ++row) {
                auto* line = reinterpret_cast<QRgb*>(bars.scanLine(row));
                std::fill(line + x * kScaleX, line + (x + 1) * kScaleX, dark);
            }
        }
    }
    return bars;
}

QImage BarcodeService::renderFinal(const QImage& bars, const QString& text, bool includeText, const QColor& textColor,
                                   qreal devicePixelRatio)
{
    const QSizeF canvasSize(bars.width() + 2 * kMargin, bars.height() + 2 * kMargin + (includeText ? kCaptionBand : 0));
    // The layout is in points and the image in pixels: at ratio 2, a 400 by 200 canvas takes 800
    // by 400 pixels.
    QImage canvas((canvasSize * devicePixelRatio).toSize(), QImage::Format_RGB32);
    if (canvas.isNull())
        throw ProcessingError::unableToWrite();
    // Has to precede the painter, so that the drawing below can use points at any ratio.
    canvas.setDevicePixelRatio(devicePixelRatio);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(QRectF(kMargin, kMargin, bars.width(), bars.height()), bars);
    if (includeText) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(18);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(textColor);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The caption starts 6 points under the bars and is centred on their width; text wider
        // than that is clipped.
        painter.drawText(QRectF(kMargin, kMargin + bars.height() + 6, bars.width(), 26), Qt::AlignCenter, text);
    }
    painter.end();
    return canvas;
}

QString BarcodeService::generate(const QString& text, bool includeText, BarcodePalette palette) const
{
    // Bars and caption both use the trimmed text, so they cannot disagree.
    const QString content = QRCodePayload::trimmed(text);
    if (content.isEmpty())
        throw ProcessingError::noInput();
    // Stricter than the model's gate: space (0x20) and tilde (0x7E) pass, while tab (0x09) and
    // delete (0x7F) are refused although they are ASCII.
    for (QChar c : content) {
        // Printable ASCII only: a control character has no glyph in the caption either.
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            throw ProcessingError::invalidQRCodeContent();
    }
    const QColor color = BarcodePalettes::color(palette);
    // The check above leaves only ASCII, so toLatin1() loses nothing.
    const QImage picture =
        renderFinal(renderBars(content.toLatin1(), color), content, includeText, color, m_devicePixelRatio);
    const QString path = m_exporter.uniqueFilePath(QStringLiteral("barcode"), QStringLiteral("png"));
    // Encoding in memory first means a failed encoding throws before any picture data is written.
    const QByteArray png = ImageFileWriter::encode(picture, StillImageFormat::Png);
    if (png.isEmpty())
        throw ProcessingError::unableToWrite();
    ImageFileWriter::writeBytesReportingSystemError(path, png);
    return path;
}
