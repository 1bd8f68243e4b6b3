#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

// The four corners of the crop box, in the order the handles are drawn.
enum class CropCornerHandle { TopLeft, TopRight, BottomLeft, BottomRight };

// The crop box in fractions of the turned photo's width and height: origin top left, y downward,
// always inside the unit square.
struct CropBox {
    QPointF origin{0.05, 0.05};
    QSizeF size{0.9, 0.9};
    friend bool operator==(const CropBox&, const CropBox&) = default;
};

// Where the preview draws the photo and the box, for one layout pass.
struct CropPreviewLayout {
    QSizeF fittedSize;
    QSizeF zoomedSize; // what drags divide by
    QRectF imageRect;
    QRectF cropRect;
    std::array<QPointF, 4> handles; // by CropCornerHandle
};

// The crop editing rules shared by the crop screen and its full-screen editor: pure functions of
// the box, the photo's size and the preview's size, all in doubles.
namespace CropGeometry {
constexpr double minimumSide = 0.08;
constexpr double minimumLockedRatio = 0.01;
constexpr double targetShare = 0.9;
constexpr double minimumZoom = 1.0;
constexpr double maximumZoom = 4.0;
constexpr double panSlack = 50.0;
constexpr double handleHitSide = 44.0;
constexpr double minimumZoomedSide = 10.0;
constexpr double minimumCropRectSide = 20.0;

// The full-screen editor's larger canvas leaves more slack and bigger handles.
constexpr double editorPanSlack = 60.0;
constexpr double editorHandleHitSide = 48.0;

inline const CropBox centredBox{};

// The largest centred box of the target ratio inside 90 % of the image; none when the image
// has no usable size. A target side of 0 or less counts as 1.
std::optional<CropBox> targetRatioBox(const QSizeF& imageSize, qint64 targetWidth, qint64 targetHeight);

// A corner drag computed afresh from the box at the drag's start and the translation since then
// (points, divided by the rendered size); none when the rendered size is empty.
std::optional<CropBox> cornerDragged(const CropBox& start, CropCornerHandle handle, const QSizeF& translation,
                                     const QSizeF& renderedSize, bool keepsAspectRatio);

// The box moved by `translation` points from `startOrigin`, kept inside the unit square.
QPointF movedOrigin(const CropBox& box, const QPointF& startOrigin, const QSizeF& translation,
                    const QSizeF& zoomedSize);

// Fits the photo into the area, applies zoom and pan, maps the box onto it.
CropPreviewLayout layout(const QSizeF& areaSize, const QSizeF& imageSize, double zoomScale, const QSizeF& panOffset,
                         const CropBox& box);

// The pan at the end of a pan gesture: at most `slack` points of background beyond an image edge.
QSizeF clampedPan(const QSizeF& panOffset, const QSizeF& zoomedSize, const QSizeF& areaSize, double slack = panSlack);

// The box's width over its height in pixels of an image of `imageSize`, at least 0.01; a box
// under one pixel high counts as one pixel high. None without a usable image size.
std::optional<double> pixelRatio(const CropBox& box, const QSizeF& imageSize);

// The box in whole pixels of `imageSize` (halves away from zero, at least 1 per side); none
// without a usable image size.
std::optional<QSize> pixelSize(const CropBox& box, const QSizeF& imageSize);

// The zoom as a whole percentage, halves away from zero ("125%").
QString zoomPercentText(double zoomScale);

// Which handle's square of `hitSide` points, if any, holds `point`; the last drawn wins.
std::optional<CropCornerHandle> handleAt(const CropPreviewLayout& layout, const QPointF& point,
                                         double hitSide = handleHitSide);
} // namespace CropGeometry
