#include "Platform/Vision/BarcodeReader.h"

#include "Core/Services/ImageFileWriter.h"
#include "Platform/Vision/DataMatrixReader.h"

#include <QDebug>
#include <QPainter>
#include <QPolygonF>

// Opts in to the library's UTF-8 result text now, which also silences its transition notice.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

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

ZXing::DecodeHints hintsFor(ZXing::BarcodeFormats formats, ZXing::Binarizer binarizer)
{
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setTryDownscale(true);
    hints.setBinarizer(binarizer);
    return hints;
}

ZXing::Results readerResults(const QImage& gray, const ZXing::DecodeHints& hints)
{
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    return ZXing::ReadBarcodes(view, hints);
}

Reading readingOf(const ZXing::Result& result, const QRectF& box)
{
    const ZXing::ByteArray& bytes = result.bytes();
    return {QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), readerText(result.text()),
            box};
}

// A linear code's reading covers the scan lines that decoded it: a thin band along the bars'
// row. The area returned reaches `across` times the code's length to either side of that band
// and a tenth of the length past its ends (the quiet zones).
QPolygonF grownBand(const ZXing::Position& position, double across)
{
    const QPointF start(position.topLeft().x, position.topLeft().y);
    const QPointF end(position.topRight().x, position.topRight().y);
    QPointF along = end - start;
    const double length = std::hypot(along.x(), along.y());
    if (length < 1)
        return {};
    along /= length;
    const QPointF normal(-along.y(), along.x());
    double alongLow = 0, alongHigh = 0, normalLow = 0, normalHigh = 0;
    for (const ZXing::PointI& corner : position) {
        const QPointF offset = QPointF(corner.x, corner.y) - start;
        const double a = QPointF::dotProduct(offset, along), n = QPointF::dotProduct(offset, normal);
        alongLow = std::min(alongLow, a);
        alongHigh = std::max(alongHigh, a);
        normalLow = std::min(normalLow, n);
        normalHigh = std::max(normalHigh, n);
    }
    const double margin = std::max(4.0, length / 10), reach = std::max(4.0, across * length);
    alongLow -= margin;
    alongHigh += margin;
    normalLow -= reach;
    normalHigh += reach;
    return QPolygonF({start + along * alongLow + normal * normalLow, start + along * alongHigh + normal * normalLow,
                      start + along * alongHigh + normal * normalHigh, start + along * alongLow + normal * normalHigh});
}

// Linear codes, one at a time. Asked for several symbols, the library (1.4) checks each new
// reading against the ones it already holds, and that check aborts the process on an assertion
// as soon as a linear code is met twice (two pyramid levels, both scan directions, or two
// copies of one code). Asked for one symbol it never compares: so each code found is painted
// over with paper and the picture read again. A reading that lands on the painted area of a
// code with the same format and bytes is the rest of that code, not another one.
QList<Reading> readLinear(const QImage& gray, ZXing::Binarizer binarizer, double scale)
{
    constexpr int kMaxRounds = 64;
    ZXing::DecodeHints hints = hintsFor(ZXing::BarcodeFormat::LinearCodes, binarizer);
    hints.setMaxNumberOfSymbols(1);
    struct Found {
        ZXing::BarcodeFormat format;
        ZXing::ByteArray bytes;
        QPolygonF area;
        Reading reading;
    };
    std::vector<Found> found;
    QImage work = gray;
    for (int round = 0; round < kMaxRounds; ++round) {
        const ZXing::Results results = readerResults(work, hints);
        if (results.empty() || !results.front().isValid())
            break;
        const ZXing::Result& result = results.front();
        const QPolygonF painted = grownBand(result.position(), 0.08);
        if (painted.isEmpty())
            break;
        {
            QPainter painter(&work);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawPolygon(painted);
        }
        const QRectF box = boxOf(result.position(), scale);
        const auto same = std::find_if(found.begin(), found.end(), [&](const Found& earlier) {
            return earlier.format == result.format() && earlier.bytes == result.bytes()
                   && earlier.area.intersects(painted);
        });
        if (same != found.end()) {
            same->area = same->area.united(painted);
            same->reading.box |= box;
        } else {
            found.push_back({result.format(), result.bytes(), painted, readingOf(result, box)});
        }
    }
    QList<Reading> readings;
    for (const Found& code : found)
        readings.append(code.reading);
    return readings;
}

QList<Reading> onePass(const QImage& gray, Symbologies symbologies, ZXing::Binarizer binarizer, double scale = 1)
{
    // Matrix codes are told apart by position alone, which the library checks without fault.
    const ZXing::DecodeHints hints =
        hintsFor(symbologies == Symbologies::qrCode ? ZXing::BarcodeFormat::QRCode : ZXing::BarcodeFormat::MatrixCodes,
                 binarizer);
    QList<Reading> readings;
    for (const ZXing::Result& result : readerResults(gray, hints))
        if (result.isValid())
            readings.append(readingOf(result, boxOf(result.position(), scale)));
    if (symbologies == Symbologies::any)
        readings += readLinear(gray, binarizer, scale);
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

namespace {

std::optional<QList<Reading>> readWithRetries(const QImage& gray, Symbologies symbologies)
{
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

} // namespace

std::optional<QList<Reading>> readGray(const QImage& gray, Symbologies symbologies)
{
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8)
        return QList<Reading>();
    std::optional<QList<Reading>> found = readWithRetries(gray, symbologies);
    if (!found || symbologies != Symbologies::any)
        return found;
    // Photographed Data Matrix codes are found far more often by following their edges.
    try {
        for (const Reading& code : DataMatrixReader::read(gray)) {
            const bool known = std::any_of(found->cbegin(), found->cend(), [&](const Reading& reading) {
                return reading.bytes == code.bytes && reading.box.intersects(code.box);
            });
            if (!known)
                found->append(code);
        }
    } catch (...) {
        qWarning() << "Data Matrix reading failed";
    }
    return found;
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
