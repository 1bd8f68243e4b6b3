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
#include <optional>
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
// row. Its frame: the direction of the row, and the reading's extent along it and across it.
struct LinearFrame {
    QPointF start, along, normal;
    double length = 0;
    double alongLow = 0, alongHigh = 0, normalLow = 0, normalHigh = 0;

    static std::optional<LinearFrame> of(const ZXing::Position& position)
    {
        LinearFrame frame;
        frame.start = QPointF(position.topLeft().x, position.topLeft().y);
        const QPointF end(position.topRight().x, position.topRight().y);
        frame.along = end - frame.start;
        frame.length = std::hypot(frame.along.x(), frame.along.y());
        if (frame.length < 1)
            return std::nullopt;
        frame.along /= frame.length;
        frame.normal = QPointF(-frame.along.y(), frame.along.x());
        for (const ZXing::PointI& corner : position) {
            const QPointF offset = QPointF(corner.x, corner.y) - frame.start;
            const double a = QPointF::dotProduct(offset, frame.along), n = QPointF::dotProduct(offset, frame.normal);
            frame.alongLow = std::min(frame.alongLow, a);
            frame.alongHigh = std::max(frame.alongHigh, a);
            frame.normalLow = std::min(frame.normalLow, n);
            frame.normalHigh = std::max(frame.normalHigh, n);
        }
        return frame;
    }
    QPolygonF quad(double alongMargin, double normalMargin) const
    {
        const auto at = [this](double a, double n) { return start + along * a + normal * n; };
        return QPolygonF({at(alongLow - alongMargin, normalLow - normalMargin),
                          at(alongHigh + alongMargin, normalLow - normalMargin),
                          at(alongHigh + alongMargin, normalHigh + normalMargin),
                          at(alongLow - alongMargin, normalHigh + normalMargin)});
    }
    // The area painted over once the code is read: `across` times its length beyond its bars on
    // either side, a tenth of its length past its ends (the quiet zones).
    QPolygonF painted(double across) const { return quad(std::max(4.0, length / 10), std::max(4.0, across * length)); }
    // The box around the bars, in whole pixels.
    QRectF box() const
    {
        const QRectF bounds = quad(0, 0).boundingRect();
        return QRectF(bounds.topLeft(), bounds.bottomRight() + QPointF(1, 1));
    }
};

// Widens `frame` across its row to the rows that show the same bars: a row is one of the code's
// while its light and dark runs match the row before it (allowing a pixel's shift, as the row's
// direction is only as exact as the reading's corners). A code's bars are never taller than the
// code is long.
void reachAcrossBars(const QImage& gray, LinearFrame& frame)
{
    const int samples = std::clamp(int(frame.alongHigh - frame.alongLow), 16, 2048);
    const auto profile = [&](double offset, std::vector<char>& bits) {
        std::vector<int> values(size_t(samples) + 2);
        long sum = 0;
        for (int i = 0; i < samples + 2; ++i) {
            const double a = frame.alongLow + (frame.alongHigh - frame.alongLow) * (i - 1 + 0.5) / samples;
            const QPointF p = frame.start + frame.along * a + frame.normal * offset;
            const int x = qRound(p.x()), y = qRound(p.y());
            if (x < 0 || y < 0 || x >= gray.width() || y >= gray.height())
                return false;
            values[size_t(i)] = gray.constScanLine(y)[x];
            sum += values[size_t(i)];
        }
        const long mean = sum / (samples + 2);
        bits.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            bits[i] = values[i] < mean ? 1 : 0;
        return true;
    };
    const auto alike = [samples](const std::vector<char>& a, const std::vector<char>& b) {
        constexpr double kSameShare = 0.85;
        for (int shift = -1; shift <= 1; ++shift) {
            int same = 0;
            for (int i = 1; i <= samples; ++i)
                same += a[size_t(i)] == b[size_t(i + shift)] ? 1 : 0;
            if (same >= kSameShare * samples)
                return true;
        }
        return false;
    };
    for (const int direction : {1, -1}) {
        double& edge = direction > 0 ? frame.normalHigh : frame.normalLow;
        std::vector<char> previous, next;
        if (!profile(edge, previous))
            continue;
        const double limit = edge + direction * frame.length;
        for (double offset = edge + direction; direction * (limit - offset) >= 0; offset += direction) {
            if (!profile(offset, next) || !alike(previous, next))
                break;
            edge = offset;
            std::swap(previous, next);
        }
    }
}

// Linear codes, one at a time. Asked for several symbols, the library (1.4) checks each new
// reading against the ones it already holds, and that check aborts the process on an assertion
// as soon as a linear code is met twice (two pyramid levels, both scan directions, or two
// copies of one code). Asked for one symbol it never compares: so each code found is followed
// across its bars, painted over with paper, and the picture read again. A reading that lands on
// the painted area of a code with the same format and bytes is the rest of that code, not
// another one.
class LinearCodeSearch {
public:
    LinearCodeSearch(const QImage& gray, ZXing::Binarizer binarizer, double scale)
        : m_work(gray), m_hints(hintsFor(ZXing::BarcodeFormat::LinearCodes, binarizer)), m_scale(scale)
    {
        m_hints.setMaxNumberOfSymbols(1);
    }

    // Reads the whole picture, then, in a large one, overlapping tiles of it: asked for one
    // symbol, the library stops scanning a row at the first code it meets and needs two rows to
    // agree, so small codes beside a larger one are found only once it fills more of the picture.
    QList<Reading> run()
    {
        readIn(m_work.rect());
        if (std::max(m_work.width(), m_work.height()) >= kTiledSide) {
            const int columns = std::max(2, (m_work.width() + kTileSide / 2) / kTileSide);
            const int rows = std::max(2, (m_work.height() + kTileSide / 2) / kTileSide);
            const int width = m_work.width() / columns, height = m_work.height() / rows;
            for (int row = 0; row < rows; ++row)
                for (int column = 0; column < columns; ++column)
                    readIn(QRect(column * width - width / 3, row * height - height / 3, width * 5 / 3, height * 5 / 3)
                               .intersected(m_work.rect()));
        }
        QList<Reading> readings;
        for (const Found& code : m_found)
            readings.append(code.reading);
        return readings;
    }

private:
    static constexpr int kMaxRounds = 64;
    static constexpr int kTiledSide = 1600; // pixels on the long side from which tiles are read too
    static constexpr int kTileSide = 1000;

    struct Found {
        ZXing::BarcodeFormat format;
        ZXing::ByteArray bytes;
        QPolygonF area;
        Reading reading;
    };

    // Reads `area` of the picture as it now stands (codes found so far painted over) until it
    // gives no more codes.
    void readIn(const QRect& area)
    {
        for (int round = 0; round < kMaxRounds && m_rounds < kMaxTotalRounds; ++round, ++m_rounds) {
            const QImage tile = area == m_work.rect() ? m_work : m_work.copy(area);
            const ZXing::Results results = readerResults(tile, m_hints);
            if (results.empty() || !results.front().isValid())
                return;
            const ZXing::Result& result = results.front();
            std::optional<LinearFrame> frame = LinearFrame::of(result.position());
            if (!frame)
                return;
            reachAcrossBars(tile, *frame);
            const QPolygonF painted = frame->painted(0.08).translated(area.topLeft());
            {
                QPainter painter(&m_work);
                painter.setPen(Qt::NoPen);
                painter.setBrush(Qt::white);
                painter.drawPolygon(painted);
            }
            const QRectF box = frame->box().translated(area.topLeft());
            const QRectF scaledBox(box.topLeft() * m_scale, box.bottomRight() * m_scale);
            const auto same = std::find_if(m_found.begin(), m_found.end(), [&](const Found& earlier) {
                return earlier.format == result.format() && earlier.bytes == result.bytes()
                       && earlier.area.intersects(painted);
            });
            if (same != m_found.end()) {
                same->area = same->area.united(painted);
                same->reading.box |= scaledBox;
            } else {
                m_found.push_back({result.format(), result.bytes(), painted, readingOf(result, scaledBox)});
            }
        }
    }

    static constexpr int kMaxTotalRounds = 256;
    QImage m_work;
    ZXing::DecodeHints m_hints;
    double m_scale;
    std::vector<Found> m_found;
    int m_rounds = 0;
};

QList<Reading> readLinear(const QImage& gray, ZXing::Binarizer binarizer, double scale)
{
    return LinearCodeSearch(gray, binarizer, scale).run();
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
