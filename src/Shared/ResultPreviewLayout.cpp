/*
 * Computes preview heights, grid counts and picture rectangles from plain numbers, without keeping
 * state. The summary overloads supply defaults and pass on to the numeric ones, and fitting and
 * filling share one scaling helper. Inputs without a usable size get a fallback value or an empty
 * result instead of a division by zero.
 */
#include "Shared/ResultPreviewLayout.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPreviewWidth = 340;
constexpr double kDefaultPageRatio = 1.414;
} // namespace

double ResultPreviewLayout::imageHeight(const std::optional<ImageResultSummary>& summary)
{
    return summary ? imageHeight(summary->pixelWidth, summary->pixelHeight) : 280;
}

double ResultPreviewLayout::imageHeight(int pixelWidth, int pixelHeight)
{
    if (pixelWidth <= 0)
        return 280;
    const double ratio = double(pixelHeight) / double(pixelWidth);
    // A 4000 × 3000 image gives 340 × 0.75 = 255, within the landscape limits; a 1000 × 2000 one
    // gives 680 and is cut to 500. A square counts as upright, so its 340 is raised to 420.
    const double height = kPreviewWidth * ratio;
    if (ratio >= 1)
        return std::min(500.0, std::max(height, 420.0));
    return std::min(300.0, std::max(height, 200.0));
}

double ResultPreviewLayout::pdfHeight(const std::optional<PDFResultSummary>& summary)
{
    return pdfHeight(summary ? summary->aspectRatio : kDefaultPageRatio);
}

double ResultPreviewLayout::pdfHeight(double aspectRatio)
{
    const double height = kPreviewWidth * aspectRatio;
    if (aspectRatio >= 1)
        return std::min(520.0, std::max(height, 460.0));
    // Needs no upper limit: a ratio below 1 keeps the height under 340.
    return std::max(height, 240.0);
}

double ResultPreviewLayout::gridMinimumColumnWidth(const QStringList& paths)
{
    for (const QString& path : paths)
        if (ProcessingResultKinds::forPath(path) == ProcessingResultKind::PDF)
            return 96;
    return 84;
}

int ResultPreviewLayout::gridColumnCount(double width, double minimumWidth, double spacing)
{
    if (minimumWidth <= 0)
        return 1;
    // n columns have only n - 1 gaps, hence the spacing added to the width. For width 400, minimum
    // 84 and spacing 12, 412 / 96 = 4.29 gives 4 columns.
    return std::max(1, int(std::floor((width + spacing) / (minimumWidth + spacing))));
}

ResultPreviewLayout::CheckerboardGrid ResultPreviewLayout::checkerboardGrid(const QSizeF& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    return {int(std::ceil(size.height() / kCheckerboardCell)), int(std::ceil(size.width() / kCheckerboardCell))};
}

double ResultPreviewLayout::clampZoom(double scale)
{
    // `std::clamp` would pass NaN through. Infinity also returns to the minimum, not the maximum.
    if (!std::isfinite(scale))
        return kMinimumZoom;
    return std::clamp(scale, kMinimumZoom, kMaximumZoom);
}

namespace {
// The picture centred in the bounds, scaled to fit in them whole or, with `fill`, to cover them.
QRectF scaledCentred(const QRectF& bounds, const QSizeF& imageSize, bool fill)
{
    if (bounds.width() <= 0 || bounds.height() <= 0 || imageSize.width() <= 0 || imageSize.height() <= 0)
        return {};
    const double across = bounds.width() / imageSize.width();
    const double down = bounds.height() / imageSize.height();
    // A 200 × 100 picture in 100 × 100 bounds has factors 0.5 and 1. Fitting takes 0.5 and leaves
    // 25 above and below; filling takes 1 and starts 50 left of the bounds.
    const double scale = fill ? std::max(across, down) : std::min(across, down);
    const QSizeF size = imageSize * scale;
    return QRectF(bounds.x() + (bounds.width() - size.width()) * 0.5,
                  bounds.y() + (bounds.height() - size.height()) * 0.5, size.width(), size.height());
}
} // namespace

QRectF ResultPreviewLayout::fittedRect(const QRectF& bounds, const QSizeF& imageSize)
{
    return scaledCentred(bounds, imageSize, false);
}

QRectF ResultPreviewLayout::filledRect(const QRectF& bounds, const QSizeF& imageSize)
{
    return scaledCentred(bounds, imageSize, true);
}
