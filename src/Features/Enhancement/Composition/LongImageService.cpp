#include "Features/Enhancement/Composition/LongImageService.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"

#include <QFileInfo>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

constexpr int kDetectorRowCap = 384;
constexpr double kDetectorSkipFraction = 0.35;
constexpr double kDetectorOverlapFraction = 0.35;
constexpr int kDetectorContrastWindow = 48;
constexpr int kDetectorContrastThreshold = 17; // the spread must exceed this
constexpr int kDetectorMatchThreshold = 7;     // a mean difference below this matches

// The sample height the detector reads for a picture of `size` at output width `width`.
int detectorSampleHeight(const QSizeF& size, int width)
{
    const qint64 scaled = std::max<qint64>(1, qint64(std::floor(size.height() * width / size.width())));
    return int(std::min<qint64>(kDetectorRowCap, std::max<qint64>(1, scaled * LongImageService::sampleWidth / width)));
}

// A picture decoded small, just large enough to give the detector's samples faithfully.
QImage decodedDetectorSample(const QString& path, const QSizeF& upright, bool vertical, int across)
{
    const QSizeF stripSize = vertical ? upright : upright.transposed();
    const int rows = detectorSampleHeight(stripSize, across);
    QSize wanted(LongImageService::sampleWidth * 4, rows * 4);
    if (!vertical)
        wanted.transpose();
    wanted = wanted.boundedTo(upright.toSize());
    QImage image = ImageFileRenderer::normalizedImageCovering(path, wanted);
    if (!vertical)
        image = image.transformed(QTransform().rotate(90)); // the left edge becomes the top
    return image;
}

} // namespace

int LongImageService::acrossSize(const QList<QSizeF>& sizes, Layout layout)
{
    const bool vertical = layout == Layout::Vertical;
    double widest = 0;
    double ratioSum = 0;
    for (const QSizeF& s : sizes) {
        const double across = vertical ? s.width() : s.height();
        const double along = vertical ? s.height() : s.width();
        widest = std::max(widest, across);
        ratioSum += along / across;
    }
    const double fit = ratioSum > 0 ? std::floor(maxAlong / ratioSum) : 0;
    return int(std::min({widest, double(maxAcross), fit}));
}

double LongImageService::clampedOffset(int n, double nextDrawnLength)
{
    const double top = std::max(0.0, std::trunc(nextDrawnLength - 1));
    return std::clamp(double(n), 0.0, top);
}

QList<QByteArray> LongImageService::grayscaleRows(const QImage& image, int width, int height)
{
    if (image.isNull() || width <= 0 || height <= 0)
        return {};
    // The whole picture stretched onto an opaque canvas of the sample's size.
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.drawImage(QRect(0, 0, width, height),
                          image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    QList<QByteArray> rows;
    rows.reserve(height);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        QByteArray row(width, Qt::Uninitialized);
        for (int x = 0; x < width; ++x)
            row[x] = char((qRed(line[x]) + qGreen(line[x]) + qBlue(line[x])) / 3);
        rows.append(row);
    }
    return rows;
}

double LongImageService::automaticOverlap(const QImage& top, const QSizeF& topSize, const QImage& bottom,
                                          const QSizeF& bottomSize, int width)
{
    if (width <= 0 || topSize.isEmpty() || bottomSize.isEmpty())
        return 0;
    const double b = std::max(1.0, std::floor(bottomSize.height() * width / bottomSize.width()));
    const QList<QByteArray> tr = grayscaleRows(top, sampleWidth, detectorSampleHeight(topSize, width));
    const QList<QByteArray> br = grayscaleRows(bottom, sampleWidth, detectorSampleHeight(bottomSize, width));
    if (tr.isEmpty() || br.isEmpty())
        return 0;
    const int e = int(tr.size());
    const int f = int(br.size());
    const int maxSkip = int(std::floor(kDetectorSkipFraction * f));
    int bestOverlap = 0;
    int bestSkip = 0;
    for (int s = 0; s <= maxSkip; ++s) {
        const int m = std::min(f - s, e);
        if (m <= 0)
            continue;
        const int jmax = std::max(1, int(std::floor(kDetectorOverlapFraction * m)));
        const int k = std::min(m, kDetectorContrastWindow);
        int lo = 255;
        int hi = 0;
        for (int r = 0; r < k; ++r) {
            for (const QByteArray* row : {&tr[e - k + r], &br[s + r]})
                for (char v : *row) {
                    lo = std::min(lo, int(uchar(v)));
                    hi = std::max(hi, int(uchar(v)));
                }
        }
        if (hi - lo <= kDetectorContrastThreshold)
            continue;
        int skipBest = 0;
        for (int j = 1; j <= jmax; ++j) {
            qint64 sum = 0;
            for (int r = 0; r < j; ++r) {
                const QByteArray& upper = tr[e - j + r];
                const QByteArray& lower = br[s + r];
                for (int x = 0; x < sampleWidth; ++x)
                    sum += std::abs(int(uchar(upper[x])) - int(uchar(lower[x])));
            }
            if (sum / (qint64(sampleWidth) * j) < kDetectorMatchThreshold)
                skipBest = j;
        }
        if (skipBest > bestOverlap) {
            bestOverlap = skipBest;
            bestSkip = s;
        }
    }
    if (bestOverlap == 0)
        return 0;
    return b * double(bestSkip + bestOverlap) / double(f);
}

QString LongImageService::stitch(const QStringList& paths, const QList<SeamMode>& seams, Layout layout) const
{
    if (paths.isEmpty() || seams.size() != paths.size() - 1)
        throw ProcessingError::noInput();
    const bool vertical = layout == Layout::Vertical;

    // Sizes from the headers: the geometry is known before any picture is decoded.
    QList<QSizeF> sizes;
    for (const QString& path : paths) {
        const std::optional<QSize> size = QFileInfo(path).isFile() ? ImageFileRenderer::uprightPixelSize(path) : std::nullopt;
        if (!size || size->isEmpty())
            throw ProcessingError::unreadableFile(path);
        sizes.append(QSizeF(*size));
    }
    const int across = acrossSize(sizes, layout);
    if (across <= 0)
        throw ProcessingError::invalidImageDimensions();
    QList<double> drawn; // each picture's length along the strip, in output pixels
    for (const QSizeF& s : sizes)
        drawn.append(vertical ? s.height() * across / s.width() : s.width() * across / s.height());

    // The cuts. The detector reads small samples, decoded one joint at a time.
    QList<double> cuts;
    QImage previousSample;
    for (qsizetype i = 0; i < seams.size(); ++i) {
        const SeamMode& seam = seams[i];
        double cut = 0;
        if (seam.kind == SeamMode::Kind::Offset) {
            cut = clampedOffset(seam.offset, drawn[i + 1]);
            previousSample = QImage();
        } else if (seam.kind == SeamMode::Kind::Automatic) {
            if (previousSample.isNull())
                previousSample = decodedDetectorSample(paths[i], sizes[i], vertical, across);
            QImage nextSample = decodedDetectorSample(paths[i + 1], sizes[i + 1], vertical, across);
            const QSizeF topSize = vertical ? sizes[i] : QSizeF(across, drawn[i]);
            const QSizeF bottomSize = vertical ? sizes[i + 1] : QSizeF(across, drawn[i + 1]);
            cut = automaticOverlap(previousSample, topSize, nextSample, bottomSize, across);
            previousSample = std::move(nextSample);
        } else {
            previousSample = QImage();
        }
        cuts.append(cut);
    }

    double total = drawn[0];
    for (qsizetype i = 0; i < cuts.size(); ++i)
        total += drawn[i + 1] - cuts[i];
    if (!(total > 0) || total > maxAlong)
        throw ProcessingError::invalidImageDimensions();

    const int along = int(std::ceil(total));
    QImage canvas(vertical ? QSize(across, along) : QSize(along, across), QImage::Format_RGB32);
    if (canvas.isNull())
        throw ProcessingError::unableToWrite();
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        double position = 0;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const double cut = i == 0 ? 0 : cuts[i - 1];
            // Decoded no smaller than drawn, scaled once, drawn, and let go before the next.
            const QSize drawnSize = vertical ? QSize(across, std::max(1, int(std::lround(drawn[i]))))
                                             : QSize(std::max(1, int(std::lround(drawn[i]))), across);
            const QImage decoded = ImageFileRenderer::normalizedImageCovering(paths[i], drawnSize);
            const QImage picture = decoded.size() == drawnSize
                ? decoded
                : decoded.scaled(drawnSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QRectF target = vertical ? QRectF(0, position - cut, across, drawn[i])
                                           : QRectF(position - cut, 0, drawn[i], across);
            // The leading `cut` pixels of this picture stay under the previous one.
            painter.setClipRect(vertical ? QRectF(0, position, across, along - position)
                                         : QRectF(position, 0, along - position, across));
            painter.drawImage(target, picture);
            position += drawn[i] - cut;
        }
    }

    const QByteArray bytes = ImageFileWriter::encode(canvas, StillImageFormat::Jpeg, jpegQuality);
    if (bytes.isEmpty())
        throw ProcessingError::unableToWrite();
    canvas = QImage();
    const QString output = m_exporter.uniqueFilePath(vertical ? QStringLiteral("long-image")
                                                              : QStringLiteral("long-image-horizontal"),
                                                     QStringLiteral("jpg"));
    ImageFileWriter::writeBytesReportingSystemError(output, bytes);
    return output;
}
