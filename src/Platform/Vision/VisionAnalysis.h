#pragma once

// Shared steps of the OpenCV stand-ins for the vision requests. Included only by their sources:
// OpenCV stays out of the headers callers see.

#include "Platform/Vision/RectangleObservation.h"
#include "Platform/Vision/VisionImage.h"

#include <opencv2/core.hpp>

#include <array>
#include <optional>
#include <vector>

namespace VisionAnalysis {

// The longest side a request analyses; larger pictures are reduced first, which bounds the work
// of every request whatever the caller hands over.
constexpr int maxAnalysedSide = 1600;

// The picture as 8-bit grey (transparency as white paper), turned upright by `orientation` and
// reduced so its longer side is at most `maxSide`. Empty for a null picture.
cv::Mat uprightGray(const QImage& image, ImageOrientation orientation, int maxSide = maxAnalysedSide);

// Four corners of a convex quadrilateral in pixel coordinates (y down), in any order, named as
// RectangleObservation names them: topLeft, topRight, bottomRight, bottomLeft.
std::array<cv::Point2f, 4> namedCorners(const std::array<cv::Point2f, 4>& corners);

// Named pixel corners (y down) of a picture of `size` as an observation in normalised,
// bottom-left-origin coordinates.
RectangleObservation observation(const std::array<cv::Point2f, 4>& named, cv::Size size, double confidence);

// Canny edges of a blurred grey picture (the thresholds both requests use), thickened by one pixel
// either way so a broken side still closes.
cv::Mat thickEdges(const cv::Mat& blurred);

// Every side of an outline must lie on found edges for at least this share of its length: a
// quadrilateral simplified from some blob, or a region's border where the light merely fades, is no
// outline the picture shows.
constexpr double minimumSideSupport = 0.3;

// The mean share of the four sides (named pixel corners) that lies on non-zero pixels of `edges`,
// each side measured on its part within the picture; none when a side falls below
// minimumSideSupport, or has less than a tenth of its length within the picture.
std::optional<double> edgeSupport(const cv::Mat& edges, const std::array<cv::Point2f, 4>& corners);

// Four corners that outline `hull` (a convex polygon), found by simplifying it with growing
// tolerance; none when it does not come down to four corners.
std::optional<std::array<cv::Point2f, 4>> quadOfHull(const std::vector<cv::Point>& hull);

// How many pixels of an edge map's border drawFrame fills.
constexpr int frameWidth = 3;
// Draws the picture's frame into an edge map along its border, `frameWidth` pixels wide: a sheet
// that runs a little past the frame then still has a closed outline.
void drawFrame(cv::Mat& edges);

// Four corners where the four longest straight runs of `hull` (a convex polygon) meet, in order
// around it: the corners of a card whose own corners are rounded, or of a page whose corner the
// frame cut off (such a corner may lie outside the picture). Stretches of the hull along the frame
// of a picture of `picture` size (within frameWidth of its border) are the frame, not a side.
// None when the four runs make up less than 70 % of the hull's perimeter, when two neighbouring
// runs are nearly parallel (under 22.5° apart), or when a corner lies far from where they end (the nearer end further
// than a quarter of the longer run, the other further than the longer run's length).
std::optional<std::array<cv::Point2f, 4>> quadOfSides(const std::vector<cv::Point>& hull, cv::Size picture);

} // namespace VisionAnalysis
