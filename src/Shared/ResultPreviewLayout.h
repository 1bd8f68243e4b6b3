#pragma once

#include "Core/Models/ProcessingResultKind.h"

#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <optional>

// Sizes and geometry of the result card's previews, kept free of widgets so they can be
// checked on their own.
namespace ResultPreviewLayout {
// Height of a single image preview: 280 without a usable summary; upright images between
// 420 and 500, landscape ones between 200 and 300, else 340 × height / width.
double imageHeight(const std::optional<ImageResultSummary>& summary);
double imageHeight(int pixelWidth, int pixelHeight);
// Height of a single PDF preview from the first page's height / width (1.414 without a
// summary): upright pages between 460 and 520, landscape ones at least 240.
double pdfHeight(const std::optional<PDFResultSummary>& summary);
double pdfHeight(double aspectRatio);

// Minimum column width of the grid of several results: 84, or 96 once a PDF is among them.
double gridMinimumColumnWidth(const QStringList& paths);
// How many adaptive columns of at least `minimumWidth` fit into `width` with `spacing`.
int gridColumnCount(double width, double minimumWidth, double spacing);

// The transparency checkerboard: 16-pixel cells, white where row + column is even (the
// top-left cell), the last row and column may reach past the edges.
constexpr double kCheckerboardCell = 16;
struct CheckerboardGrid {
    int rows = 0;
    int columns = 0;
};
CheckerboardGrid checkerboardGrid(const QSizeF& size);
constexpr bool checkerboardCellIsWhite(int row, int column)
{
    return (row + column) % 2 == 0;
}

// The zoom screen zooms from the fitted image (1×) to five times it.
constexpr double kMinimumZoom = 1.0;
constexpr double kMaximumZoom = 5.0;
double clampZoom(double scale);
// An image of `imageSize` fitted into `bounds` keeping its proportions and centred; empty
// when either has no area.
QRectF fittedRect(const QRectF& bounds, const QSizeF& imageSize);
// The same for filling `bounds` (the image may reach past its edges).
QRectF filledRect(const QRectF& bounds, const QSizeF& imageSize);
} // namespace ResultPreviewLayout
