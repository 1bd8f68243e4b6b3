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

// How many of the picture's four sides the region's bounding box reaches.
int sidesTouched(const cv::Rect& box, cv::Size size)
{
    const int margin = std::max(2, std::min(size.width, size.height) / 100);
    return int(box.x <= margin) + int(box.y <= margin) + int(box.x + box.width >= size.width - margin)
           + int(box.y + box.height >= size.height - margin);
}

// Whether a side of the outline runs along the picture's border: the frame cut the region off, so
// the outline follows the frame, not the sheet.
bool followsTheFrame(const std::array<cv::Point2f, 4>& corners, cv::Size size)
{
    const float margin = float(std::max(2, std::min(size.width, size.height) / 100));
    const auto along = [&](const cv::Point2f& a, const cv::Point2f& b) {
        return (a.x <= margin && b.x <= margin) || (a.y <= margin && b.y <= margin)
               || (a.x >= size.width - margin && b.x >= size.width - margin)
               || (a.y >= size.height - margin && b.y >= size.height - margin);
    };
    for (size_t i = 0; i < 4; ++i)
        if (along(corners[i], corners[(i + 1) % 4]))
            return true;
    return false;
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
        const std::array<cv::Point2f, 4> corners =
            VisionAnalysis::quadOfHull(bestHull).value_or(diagonalExtremes(bestHull));
        const std::array<cv::Point2f, 4> named = VisionAnalysis::namedCorners(corners);
        if (followsTheFrame(named, gray.size()))
            return {};
        // A sheet has edges; a bright patch where the light merely fades has none.
        cv::Mat support;
        cv::dilate(VisionAnalysis::thickEdges(blurred), support,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
        const std::optional<double> edges = VisionAnalysis::edgeSupport(support, named);
        if (!edges)
            return {};
        const double quadArea = cv::contourArea(std::vector<cv::Point2f>(named.begin(), named.end()));
        if (!(quadArea > 0))
            return {};
        const double fill = std::min(bestArea, quadArea) / std::max(bestArea, quadArea);
        return {VisionAnalysis::observation(named, gray.size(), fill * *edges)};
    } catch (const cv::Exception& error) {
        qWarning() << "Document outline detection failed:" << error.what();
        return {};
    }
}

} // namespace DocumentOutlineDetector
