#include "Features/Documents/Scanner/DocumentRectangleDetector.h"

#include "Core/Services/ImageColorControls.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ImageRows.h"
#include "Features/Documents/Scanner/BookSpreadSplit.h"
#include "Features/Documents/Scanner/DocumentCandidateEvaluator.h"
#include "Features/Documents/Scanner/DocumentPerspectiveTransformer.h"
#include "Features/Documents/Scanner/SheetEdgeOutline.h"
#include "Features/Documents/Scanner/SheetLayout.h"
#include "Platform/Vision/DocumentOutlineDetector.h"
#include "Platform/Vision/RectangleDetector.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace DocumentRectangleDetector {

namespace {

// The rectangle request of the document search: anything from a thin strip (a text line) to a
// sheet, many of them, none refused for its confidence.
RectangleDetectionRequest rectangleRequest(double tolerance)
{
    RectangleDetectionRequest request;
    request.minimumAspectRatio = 0.12;
    request.maximumAspectRatio = 4.5;
    request.minimumSize = 0.06;
    request.maximumObservations = 24;
    request.quadratureTolerance = tolerance;
    request.minimumConfidence = 0;
    return request;
}

// Convex outlines only, in the detector's convention, in the request's order.
void appendConvex(const QList<RectangleObservation>& observations, QList<DocumentQuad>& into)
{
    for (const RectangleObservation& observation : observations) {
        const DocumentQuad quad = DocumentQuad::fromVision(observation);
        if (quad.isConvex())
            into.append(quad);
    }
}

QImage opaque(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    return ImageFileWriter::flattenedOnWhite(image).convertToFormat(QImage::Format_RGB32);
}

QImage turnedUpright(const QImage& image, ImageOrientation orientation)
{
    switch (orientation) {
    case ImageOrientation::up:
        return image;
    case ImageOrientation::right:
        return DocumentPerspectiveTransformer::rotateClockwise(image);
    case ImageOrientation::down:
        return DocumentPerspectiveTransformer::rotateClockwise(DocumentPerspectiveTransformer::rotateClockwise(image));
    case ImageOrientation::left:
        return DocumentPerspectiveTransformer::rotateClockwise(
            DocumentPerspectiveTransformer::rotateClockwise(DocumentPerspectiveTransformer::rotateClockwise(image)));
    }
    return image;
}

// In page mode, when the document search finds no sheet: the best-placed wide sheet of any size
// from a tenth of the picture, as an open book or a page lying sideways covers less of a portrait
// frame than the document search asks of a sheet. Its print must then tell clearly what it is.
std::optional<DocumentQuad> wideSheet(const QList<DocumentQuad>& all, const QSizeF& picture)
{
    std::optional<DocumentQuad> best;
    for (const DocumentQuad& quad : all) {
        const double aspect = SheetLayout::shapeAspect(quad, picture);
        if (!quad.isConvex() || !DocumentCandidateEvaluator::hasParallelEdges(quad) || !(quad.areaRatio() >= 0.1)
            || !(quad.areaRatio() <= 0.85) || !(aspect >= SheetLayout::spreadMinimumAspect)
            || !(aspect <= SheetLayout::spreadMaximumAspect)
            || !(DocumentCandidateEvaluator::centreOffset(quad) < 0.28))
            continue;
        if (!best || DocumentCandidateEvaluator::score(quad) > DocumentCandidateEvaluator::score(*best))
            best = quad;
    }
    if (!best)
        return std::nullopt;
    return best->clamped();
}

std::optional<DocumentQuad> choose(const Candidates& candidates, const QImage& prepared, ScanMode mode)
{
    const QList<DocumentQuad> all = candidates.rects + candidates.segmentation;
    // Shapes are judged in pixels: a sheet has its proportions whatever the frame's.
    const QSizeF picture(prepared.size());
    if (mode == ScanMode::document)
        return DocumentCandidateEvaluator::evaluate(all, candidates.rects, ScanMode::document, picture);
    const std::optional<DocumentQuad> page =
        DocumentCandidateEvaluator::evaluate(all, candidates.rects, ScanMode::page, picture);
    const std::optional<DocumentQuad> sheet =
        DocumentCandidateEvaluator::evaluate(all, candidates.rects, ScanMode::document, picture);
    if (!sheet) {
        if (page)
            return page;
        const std::optional<DocumentQuad> wide = wideSheet(all, picture);
        if (!wide)
            return std::nullopt;
        const SheetLayout::Reading reading = SheetLayout::read(prepared, *wide);
        if (SheetLayout::kind(reading) == SheetLayout::Kind::spread && SheetLayout::clearly(reading))
            return BookSpreadSplit::splitSpreadAtGutter(*wide, candidates.rects, prepared);
        if (SheetLayout::linesRunDown(reading) && SheetLayout::clearly(reading))
            return wide;
        return std::nullopt;
    }
    const SheetLayout::Reading reading = SheetLayout::read(prepared, *sheet);
    const SheetLayout::Kind kind = SheetLayout::kind(reading);
    if (page) {
        // Beside a page turned sideways, what looked like a page (its table, its text block, a
        // shape beside it) is not the page: the sheet is.
        if (kind == SheetLayout::Kind::singlePage && SheetLayout::linesRunDown(reading))
            return sheet;
        return page;
    }
    // Two pages side by side are cut at the fold; a single page (one turned sideways too) is the
    // page; a sheet whose print tells neither gives none.
    switch (kind) {
    case SheetLayout::Kind::spread:
        return BookSpreadSplit::splitSpreadAtGutter(*sheet, candidates.rects, prepared);
    case SheetLayout::Kind::singlePage:
        return sheet;
    case SheetLayout::Kind::unknown:
        break;
    }
    return std::nullopt;
}

std::optional<DocumentQuad> detectPrepared(const QImage& prepared, const QList<float>& contrastLevels, ScanMode mode)
{
    if (prepared.isNull())
        return std::nullopt;
    return choose(collectCandidates(prepared, contrastLevels), prepared, mode);
}

} // namespace

QList<float> defaultContrastLevels()
{
    return {1.3f, 1.5f};
}

QFuture<std::optional<DocumentQuad>> detectAsync(const QImage& image, ScanMode mode)
{
    return QtConcurrent::run(QThreadPool::globalInstance(), [image, mode] {
        return detect(image, defaultMaxDimension, defaultContrastLevels(), ImageOrientation::up, mode);
    });
}

std::optional<DocumentQuad> detect(const QImage& image, double maxDimension, const QList<float>& contrastLevels,
                                   ImageOrientation orientation, ScanMode mode)
{
    return detectPrepared(turnedUpright(preparedImage(image, maxDimension), orientation), contrastLevels, mode);
}

ImageOrientation cameraFrameOrientation(int width, int height)
{
    return height < width ? ImageOrientation::right : ImageOrientation::up;
}

std::optional<DocumentQuad> detectInCameraFrame(const QImage& frame, ScanMode mode,
                                                std::optional<ImageOrientation> orientation)
{
    if (frame.isNull())
        return std::nullopt;
    const ImageOrientation turn = orientation.value_or(cameraFrameOrientation(frame.width(), frame.height()));
    return detectPrepared(turnedUpright(preparedImage(frame, defaultMaxDimension), turn), defaultContrastLevels(),
                          mode);
}

QImage preparedImage(const QImage& image, double maxDimension)
{
    const int longer = std::max(image.width(), image.height());
    if (image.isNull() || longer <= 0 || !std::isfinite(maxDimension) || !(maxDimension > 0))
        return {};
    if (longer <= maxDimension)
        return image;
    const double scale = maxDimension / longer;
    const int width = std::max(1, int(std::lround(image.width() * scale)));
    const int height = std::max(1, int(std::lround(image.height() * scale)));
    const QImage source = opaque(image);
    if (source.isNull())
        return {};
    QImage reduced(width, height, source.format());
    if (reduced.isNull())
        return {};
    try {
        ImageRowParallel::configureThreads();
        const int type = source.format() == QImage::Format_Grayscale8 ? CV_8UC1 : CV_8UC4;
        const cv::Mat from(source.height(), source.width(), type, const_cast<uchar*>(source.constBits()),
                           size_t(source.bytesPerLine()));
        cv::Mat to(reduced.height(), reduced.width(), type, reduced.bits(), size_t(reduced.bytesPerLine()));
        cv::resize(from, to, to.size(), 0, 0, cv::INTER_AREA);
        if (to.data != reduced.constBits())
            return {};
    } catch (const cv::Exception&) {
        return {};
    }
    return reduced;
}

Candidates collectCandidates(const QImage& prepared, const QList<float>& contrastLevels)
{
    Candidates found;
    if (prepared.isNull())
        return found;
    appendConvex(RectangleDetector::detect(prepared, rectangleRequest(30)), found.rects);
    appendConvex(RectangleDetector::detect(prepared, rectangleRequest(45)), found.rects);
    appendConvex(DocumentOutlineDetector::detect(prepared), found.segmentation);
    // Where the sheet's region merges with the desk or the frame cuts it, its straight edges still
    // outline it.
    if (const std::optional<DocumentQuad> lines = SheetEdgeOutline::find(prepared); lines && lines->isConvex())
        found.segmentation.append(*lines);
    for (qsizetype i = 0; i < contrastLevels.size(); ++i) {
        // Each level boosts the unboosted picture; levels are not chained.
        const QImage boosted = ColorControls{0.0, double(contrastLevels[i]), 1.0}.apply(prepared);
        if (boosted.isNull())
            continue;
        appendConvex(RectangleDetector::detect(boosted, rectangleRequest(35)), found.rects);
        if (i == 0)
            appendConvex(DocumentOutlineDetector::detect(boosted), found.segmentation);
    }
    return found;
}

} // namespace DocumentRectangleDetector
