#include "Platform/Vision/DocumentOutlineDetector.h"

#include "Platform/Vision/VisionAnalysis.h"

#include <QDebug>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace DocumentOutlineDetector {

namespace {

constexpr double minimumShare = 0.05;
constexpr double minimumSolidity = 0.85;
// The analysis needs no more detail than this: the outline comes from a region, not from edges.
constexpr int analysedSide = 1024;
// A sheet the frame cuts off must show print (what lies this many grey levels below its
// surroundings covers this share of it) and be outlined closely by its visible sides: a bright patch
// of sky or wall along the border is no sheet.
constexpr int printDepth = 28;
constexpr double minimumPrintShare = 0.004;
constexpr double minimumCutFill = 0.92;

// How many of the picture's four sides the region's bounding box reaches.
int sidesTouched(const cv::Rect& box, cv::Size size)
{
    const int margin = std::max(2, std::min(size.width, size.height) / 100);
    return int(box.x <= margin) + int(box.y <= margin) + int(box.x + box.width >= size.width - margin)
           + int(box.y + box.height >= size.height - margin);
}

// How many sides of the outline run along the picture's border: the frame cut the region off there.
int sidesAlongTheFrame(const std::array<cv::Point2f, 4>& corners, cv::Size size)
{
    const float margin = float(std::max(2, std::min(size.width, size.height) / 100));
    const auto along = [&](const cv::Point2f& a, const cv::Point2f& b) {
        return (a.x <= margin && b.x <= margin) || (a.y <= margin && b.y <= margin)
               || (a.x >= size.width - margin && b.x >= size.width - margin)
               || (a.y >= size.height - margin && b.y >= size.height - margin);
    };
    int count = 0;
    for (size_t i = 0; i < 4; ++i)
        count += along(corners[i], corners[(i + 1) % 4]) ? 1 : 0;
    return count;
}

// Whether the region's box reaches the picture's border.
bool reachesTheFrame(const cv::Rect& box, cv::Size size)
{
    return sidesTouched(box, size) > 0;
}

// The share of `region` covered by print: strokes darker than their closed neighbourhood.
double printShare(const cv::Mat& gray, const cv::Mat& region)
{
    const int side = std::max(7, std::min(gray.cols, gray.rows) / 90) | 1;
    cv::Mat closed, strokes;
    cv::morphologyEx(gray, closed, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side)));
    cv::threshold(closed - gray, strokes, printDepth, 255, cv::THRESH_BINARY);
    const double inside = cv::countNonZero(region);
    if (!(inside > 0))
        return 0;
    cv::Mat both;
    cv::bitwise_and(strokes, region, both);
    return cv::countNonZero(both) / inside;
}

// The four hull points furthest along the diagonals: an outline for a region whose hull does not
// simplify to four corners (rounded or torn corners).
std::array<cv::Point2f, 4> diagonalExtremes(const std::vector<cv::Point>& hull)
{
    cv::Point2f upperLeft = hull.front(), upperRight = upperLeft, lowerRight = upperLeft, lowerLeft = upperLeft;
    for (const cv::Point& p : hull) {
        const cv::Point2f q(p);
        if (q.x + q.y < upperLeft.x + upperLeft.y)
            upperLeft = q;
        if (q.x - q.y > upperRight.x - upperRight.y)
            upperRight = q;
        if (q.x + q.y > lowerRight.x + lowerRight.y)
            lowerRight = q;
        if (q.y - q.x > lowerLeft.y - lowerLeft.x)
            lowerLeft = q;
    }
    return {upperLeft, upperRight, lowerRight, lowerLeft};
}

} // namespace

QList<RectangleObservation> detect(const QImage& image, ImageOrientation orientation)
{
    try {
        const cv::Mat gray = VisionAnalysis::uprightGray(image, orientation, analysedSide);
        if (gray.empty() || gray.cols < 4 || gray.rows < 4)
            return {};
        cv::Mat blurred;
        cv::GaussianBlur(gray, blurred, cv::Size(5, 5), 0);
        cv::Mat paper;
        cv::threshold(blurred, paper, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        const int side = std::min(gray.cols, gray.rows);
        const int close = std::max(3, side / 60) | 1;
        const int open = std::max(3, side / 120) | 1;
        cv::morphologyEx(paper, paper, cv::MORPH_CLOSE,
                         cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(close, close)));
        // Opening cuts thin bright bridges between the sheet and pale things beside it.
        cv::morphologyEx(paper, paper, cv::MORPH_OPEN,
                         cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(open, open)));

        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(paper, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        const double pictureArea = double(gray.cols) * gray.rows;
        const std::vector<cv::Point>* best = nullptr;
        double bestArea = 0;
        std::vector<cv::Point> hull, bestHull;
        for (const std::vector<cv::Point>& contour : contours) {
            const double area = cv::contourArea(contour);
            if (area < minimumShare * pictureArea || area <= bestArea)
                continue;
            if (sidesTouched(cv::boundingRect(contour), gray.size()) > 2)
                continue;
            cv::convexHull(contour, hull);
            const double hullArea = cv::contourArea(hull);
            if (!(hullArea > 0) || area / hullArea < minimumSolidity)
                continue;
            best = &contour;
            bestArea = area;
            bestHull = hull;
        }
        if (!best)
            return {};
        const bool cut = reachesTheFrame(cv::boundingRect(*best), gray.size());
        // A sheet cut by the frame: its corners where its own sides meet (past the frame if need
        // be), the frame standing for a side that is not in the picture.
        std::optional<std::array<cv::Point2f, 4>> quad;
        if (cut)
            quad = VisionAnalysis::quadOfSides(bestHull, gray.size());
        if (!quad)
            quad = VisionAnalysis::quadOfHull(bestHull);
        const std::array<cv::Point2f, 4> named =
            VisionAnalysis::namedCorners(quad.value_or(diagonalExtremes(bestHull)));
        const int alongFrame = sidesAlongTheFrame(named, gray.size());
        if (alongFrame > (cut ? 2 : 0))
            return {};
        // A sheet has edges; a bright patch where the light merely fades has none. The frame is the
        // edge of a sheet it cuts.
        cv::Mat support;
        cv::dilate(VisionAnalysis::thickEdges(blurred), support,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
        if (cut)
            VisionAnalysis::drawFrame(support);
        const std::optional<double> edges = VisionAnalysis::edgeSupport(support, named);
        if (!edges)
            return {};
        const double quadArea = cv::contourArea(std::vector<cv::Point2f>(named.begin(), named.end()));
        if (!(quadArea > 0))
            return {};
        // Past the frame, the outline's area counts only within the picture.
        double visibleArea = quadArea;
        if (cut) {
            std::vector<cv::Point2f> clipped;
            // A little wider than the picture: sides along the frame must not coincide with it,
            // which the clipping takes badly.
            const float right = float(gray.cols) + 0.5f, bottom = float(gray.rows) + 0.5f;
            const std::vector<cv::Point2f> frame{{-0.5f, -0.5f}, {right, -0.5f}, {right, bottom}, {-0.5f, bottom}};
            visibleArea = double(
                cv::intersectConvexConvex(std::vector<cv::Point2f>(named.begin(), named.end()), frame, clipped, true));
        }
        const double fill = std::min(bestArea, visibleArea) / std::max(bestArea, visibleArea);
        if (cut) {
            if (!(fill >= minimumCutFill))
                return {};
            cv::Mat region = cv::Mat::zeros(gray.size(), CV_8UC1);
            cv::drawContours(region, std::vector<std::vector<cv::Point>>{*best}, 0, cv::Scalar(255), cv::FILLED);
            if (!(printShare(gray, region) >= minimumPrintShare))
                return {};
        }
        return {VisionAnalysis::observation(named, gray.size(), fill * *edges)};
    } catch (const cv::Exception& error) {
        qWarning() << "Document outline detection failed:" << error.what();
        return {};
    }
}

} // namespace DocumentOutlineDetector
