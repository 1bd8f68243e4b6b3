#include "Platform/Vision/BarcodeReader.h"

#include "Core/Services/ImageFileWriter.h"

#include <QDebug>

// Opts in to the library's UTF-8 result text now, which also silences its transition notice.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <array>
#include <exception>
#include <string>

namespace BarcodeReader {

namespace {

QString readerText(const std::string& text)
{
    return QString::fromStdString(text);
}
[[maybe_unused]] QString readerText(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// The box around a code's corners, scaled by `scale` into the pixels of the picture asked about.
QRectF boxOf(const ZXing::Position& position, double scale)
{
    double left = position[0].x, right = left, top = position[0].y, bottom = top;
    for (int i = 1; i < 4; ++i) {
        left = std::min(left, double(position[i].x));
        right = std::max(right, double(position[i].x));
        top = std::min(top, double(position[i].y));
        bottom = std::max(bottom, double(position[i].y));
    }
    // Corner points name pixels: the box takes in the last one whole.
    return QRectF(QPointF(left, top) * scale, QPointF(right + 1, bottom + 1) * scale);
}

QList<Reading> onePass(const QImage& gray, Symbologies symbologies, ZXing::Binarizer binarizer, double scale = 1)
{
    ZXing::DecodeHints hints;
    if (symbologies == Symbologies::qrCode)
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setTryDownscale(true);
    hints.setBinarizer(binarizer);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    QList<Reading> readings;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const ZXing::ByteArray& bytes = result.bytes();
        readings.append({QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                         readerText(result.text()), boxOf(result.position(), scale)});
    }
    return readings;
}

QImage inverted(const QImage& gray)
{
    QImage copy = gray.copy();
    copy.invertPixels();
    return copy;
}

} // namespace

QImage contrastStretched(const QImage& gray)
{
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            ++histogram[line[x]];
    }
    const qint64 total = qint64(gray.width()) * gray.height();
    const qint64 cut = total / 100;
    int low = 0;
    for (qint64 seen = histogram[0]; low < 255 && seen <= cut; seen += histogram[++low]) {
    }
    int high = 255;
    for (qint64 seen = histogram[255]; high > 0 && seen <= cut; seen += histogram[--high]) {
    }
    if (high <= low || (low == 0 && high == 255))
        return gray;
    std::array<uchar, 256> map{};
    for (int v = 0; v < 256; ++v)
        map[v] = uchar(std::clamp((v - low) * 255 / (high - low), 0, 255));
    QImage stretched(gray.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* in = gray.constScanLine(y);
        uchar* out = stretched.scanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            out[x] = map[in[x]];
    }
    return stretched;
}

std::optional<QList<Reading>> readGray(const QImage& gray, Symbologies symbologies)
{
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8)
        return QList<Reading>();
    try {
        QList<Reading> found = onePass(gray, symbologies, ZXing::Binarizer::LocalAverage);
        if (!found.isEmpty())
            return found;
        // Faint or unevenly lit codes fall below the local binarizer's contrast floor; the
        // global threshold and a stretched copy get past it.
        found = onePass(gray, symbologies, ZXing::Binarizer::GlobalHistogram);
        if (!found.isEmpty())
            return found;
        // Grainy pictures (a dim room, a screen photographed) read once the grain is averaged out.
        const QImage smoothed = gray.scaled(std::max(1, gray.width() / 2), std::max(1, gray.height() / 2),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        found = onePass(smoothed, symbologies, ZXing::Binarizer::LocalAverage, double(gray.width()) / smoothed.width());
        if (!found.isEmpty())
            return found;
        const QImage stretched = contrastStretched(gray);
        if (stretched.constBits() != gray.constBits()) {
            found = onePass(stretched, symbologies, ZXing::Binarizer::LocalAverage);
            if (!found.isEmpty())
                return found;
        }
        // The library looks for dark modules on light ground only.
        return onePass(inverted(stretched), symbologies, ZXing::Binarizer::LocalAverage);
    } catch (const std::exception& error) {
        qWarning() << "Barcode reading failed:" << error.what();
    } catch (...) {
        qWarning() << "Barcode reading failed";
    }
    return std::nullopt;
}

QList<Reading> read(const QImage& image, Symbologies symbologies)
{
    if (image.isNull())
        return {};
    try {
        const QImage gray = ImageFileWriter::flattenedOnWhite(image).convertToFormat(QImage::Format_Grayscale8);
        return readGray(gray, symbologies).value_or(QList<Reading>());
    } catch (...) {
        return {}; // no memory for the copy
    }
}

} // namespace BarcodeReader
