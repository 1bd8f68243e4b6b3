/*
 * Scales pictures to one common size across a strip, hides part of each at its joint as the seam
 * asks, and saves the painted strip as a JPEG. stitch() settles the geometry first: sizes, the
 * width across, drawn lengths, then one cut per joint. Only when the total fits is a canvas
 * allocated and painted. Lengths and cuts are fractional output pixels along the strip, and
 * cuts[i] always shortens picture i + 1. Both layouts share these steps with the axes swapped; for
 * the seam finder, horizontal pictures are turned.
 */
#include "Features/Enhancement/Composition/LongImageService.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Enhancement/Composition/ScrollOverlapFinder.h"

#include <QFileInfo>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The seam finder reads pictures at their own resolution, so a page's rows line up exactly, up to
// this size across (a 4K screenshot); larger ones are read at this size.
constexpr double kSeamFinderMostAcross = 4096;

// A picture decoded for the seam finder, turned so that the strip runs downward, in grey.
QImage decodedForSeamFinder(const QString& path, const QSizeF& upright, bool vertical)
{
    const double across = vertical ? upright.width() : upright.height();
    // Pictures are only ever reduced here: 8192 across is read at half size, while 3000 across
    // keeps its scale of 1.
    const double scale = std::min(1.0, kSeamFinderMostAcross / across);
    const QSize wanted(std::max(1, int(std::lround(upright.width() * scale))),
                       std::max(1, int(std::lround(upright.height() * scale))));
    QImage image = ImageFileRenderer::normalizedImageCovering(path, wanted);
    // The size must be exact, so that rows of the two pictures at a joint are compared at the
    // intended scale.
    if (image.size() != wanted)
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Both pictures of a joint are turned the same way, so a left-to-right joint becomes the
    // top-to-bottom one the finder works on.
    if (!vertical)
        image = image.transformed(QTransform().rotate(90)); // the left edge becomes the top
    return image.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

// Ten pictures of 1080×2400, stacked vertically, have a ratio sum of about 22.2, so the limit is
// 737 across and the strip about 16378 long. Two of them allow 3686, and their own 1080 wins.
// Rounding down keeps the uncut strip within the limit, and cuts only shorten it. The sizes must
// not be empty, since each is divided by its across side; an empty list gives 0.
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
    // At least one pixel of the next picture stays visible. For a drawn length of 500.6 the limit
    // is 499, so an offset of 600 becomes 499; negative offsets become 0.
    const double top = std::max(0.0, std::trunc(nextDrawnLength - 1));
    return std::clamp(double(n), 0.0, top);
}

double LongImageService::automaticOverlap(const QImage& top, const QSizeF& topSize, const QImage& bottom,
                                          const QSizeF& bottomSize, int width)
{
    if (width <= 0 || topSize.isEmpty() || bottomSize.isEmpty() || top.isNull() || bottom.isNull())
        return 0;
    // Both at the narrower one's width; pictures of one page usually share it and stay as read.
    const int common = std::min(top.width(), bottom.width());
    const QImage upper = top.width() == common ? top : top.scaledToWidth(common, Qt::SmoothTransformation);
    const QImage lower = bottom.width() == common ? bottom : bottom.scaledToWidth(common, Qt::SmoothTransformation);
    const int hidden = ScrollOverlapFinder::find(upper, lower).hidden;
    if (hidden == 0)
        return 0;
    // The finder counts rows of the scaled lower image, so the result is converted to output
    // pixels. A 1080×2400 picture drawn 540 wide is 1200 long; 300 hidden rows out of 2400 become
    // 150.
    const double drawnLower = bottomSize.height() * width / bottomSize.width();
    return drawnLower * hidden / lower.height();
}

QString LongImageService::stitch(const QStringList& paths, const QList<SeamMode>& seams, Layout layout) const
{
    // The cut loop reads picture i + 1 for seam i, so the counts must agree exactly. One picture
    // goes with an empty seam list.
    if (paths.isEmpty() || seams.size() != paths.size() - 1)
        throw ProcessingError::noInput();
    const bool vertical = layout == Layout::Vertical;

    // Sizes from the headers: the geometry is known before any picture is decoded.
    QList<QSizeF> sizes;
    for (const QString& path : paths) {
        const std::optional<QSize> size =
            QFileInfo(path).isFile() ? ImageFileRenderer::uprightPixelSize(path) : std::nullopt;
        // Refusing empty sizes here also protects the divisions by width or height that follow.
        if (!size || size->isEmpty())
            throw ProcessingError::unreadableFile(path);
        sizes.append(QSizeF(*size));
    }
    const int across = acrossSize(sizes, layout);
    if (across <= 0)
        throw ProcessingError::invalidImageDimensions();
    QList<double> drawn; // each picture's length along the strip, in output pixels
    // The fractions are kept, so rounding errors don't add up along a strip of many pictures.
    for (const QSizeF& s : sizes)
        drawn.append(vertical ? s.height() * across / s.width() : s.width() * across / s.height());

    // The cuts. The seam finder reads the pictures of one joint at a time.
    QList<double> cuts;
    QImage previousSample;
    for (qsizetype i = 0; i < seams.size(); ++i) {
        const SeamMode& seam = seams[i];
        double cut = 0;
        if (seam.kind == SeamMode::Kind::Offset) {
            cut = clampedOffset(seam.offset, drawn[i + 1]);
            // At the start of a pass, previousSample must be picture i or null. This seam never
            // decoded picture i + 1, so the old sample is dropped and the next automatic seam
            // decodes afresh.
            previousSample = QImage();
        } else if (seam.kind == SeamMode::Kind::Automatic) {
            if (previousSample.isNull())
                previousSample = decodedForSeamFinder(paths[i], sizes[i], vertical);
            QImage nextSample = decodedForSeamFinder(paths[i + 1], sizes[i + 1], vertical);
            // A turned picture has the across side as its width, so the horizontal case passes its
            // drawn size in that order.
            const QSizeF topSize = vertical ? sizes[i] : QSizeF(across, drawn[i]);
            const QSizeF bottomSize = vertical ? sizes[i + 1] : QSizeF(across, drawn[i + 1]);
            cut = automaticOverlap(previousSample, topSize, nextSample, bottomSize, across);
            // The lower picture of this joint is the upper one of the next, so two automatic seams
            // in a row decode it once.
            previousSample = std::move(nextSample);
        } else {
            previousSample = QImage();
        }
        cuts.append(cut);
    }

    double total = drawn[0];
    for (qsizetype i = 0; i < cuts.size(); ++i)
        total += drawn[i + 1] - cuts[i];
    // Written as a negation so that a total that is not a number is refused as well.
    if (!(total > 0) || total > maxAlong)
        throw ProcessingError::invalidImageDimensions();

    // Rounding up makes room for the last fraction of a pixel.
    const int along = int(std::ceil(total));
    QImage canvas(vertical ? QSize(across, along) : QSize(along, across), QImage::Format_RGB32);
    if (canvas.isNull())
        throw ProcessingError::unableToWrite();
    // A new QImage holds undefined pixels. White also shows through wherever a picture is
    // transparent.
    canvas.fill(Qt::white);
    {
        // The painter lives in its own scope because it must be finished before the canvas is
        // encoded and released.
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
            // The picture starts `cut` pixels early and the clip hides that part. At position 1200
            // with a cut of 150 it is placed at 1050 and shows from 1200; if it is 1200 long, the
            // next position is 2250.
            const QRectF target =
                vertical ? QRectF(0, position - cut, across, drawn[i]) : QRectF(position - cut, 0, drawn[i], across);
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
    // The pixels are no longer needed once encoded. At 2048×16384 and four bytes each they take
    // 128 MiB, so they are freed before the file is written.
    canvas = QImage();
    const QString output = m_exporter.uniqueFilePath(
        vertical ? QStringLiteral("long-image") : QStringLiteral("long-image-horizontal"), QStringLiteral("jpg"));
    ImageFileWriter::writeBytesReportingSystemError(output, bytes);
    return output;
}
