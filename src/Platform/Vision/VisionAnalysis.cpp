#include "Platform/Vision/VisionAnalysis.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VisionAnalysis {

cv::Mat uprightGray(const QImage& image, ImageOrientation orientation, int maxSide)
{
    QImage gray = VisionImage::paperGray(image);
    if (gray.isNull())
        return {};
    // A header over Qt's rows, cloned below before the QImage goes away.
    const cv::Mat view(gray.height(), gray.width(), CV_8UC1, const_cast<uchar*>(gray.constBits()),
                       size_t(gray.bytesPerLine()));
    cv::Mat reduced;
    const int longest = std::max(gray.width(), gray.height());
    if (longest > maxSide) {
        const double scale = double(maxSide) / longest;
        const cv::Size size(std::max(1, int(std::lround(gray.width() * scale))),
                            std::max(1, int(std::lround(gray.height() * scale))));
        cv::resize(view, reduced, size, 0, 0, cv::INTER_AREA);
    } else {
        reduced = view.clone();
    }
    switch (orientation) {
    case ImageOrientation::up:
        return reduced;
    case ImageOrientation::down:
        cv::rotate(reduced, reduced, cv::ROTATE_180);
        return reduced;
    case ImageOrientation::right:
        cv::rotate(reduced, reduced, cv::ROTATE_90_CLOCKWISE);
        return reduced;
    case ImageOrientation::left:
        cv::rotate(reduced, reduced, cv::ROTATE_90_COUNTERCLOCKWISE);
        return reduced;
    }
    return reduced;
}

std::array<cv::Point2f, 4> namedCorners(const std::array<cv::Point2f, 4>& corners)
{
    cv::Point2f centre(0, 0);
    for (const cv::Point2f& p : corners)
        centre += p * 0.25f;
    struct Corner {
        cv::Point2f point;
        double angle; // from the centre; growing angles walk clockwise on screen (y down)
    };
    std::array<Corner, 4> sorted{};
    for (size_t i = 0; i < 4; ++i)
        sorted[i] = {corners[i], std::atan2(double(corners[i].y - centre.y), double(corners[i].x - centre.x))};
    std::sort(sorted.begin(), sorted.end(), [](const Corner& a, const Corner& b) { return a.angle < b.angle; });
    // The upper-left diagonal points at −135°. The nearest corner is topLeft; on a tie (a quad
    // turned 45°, give or take the pixels' rounding: within a degree) the one on the
    // counter-clockwise side, so the naming does not flicker.
    constexpr double tie = std::numbers::pi / 180;
    constexpr double diagonal = -0.75 * std::numbers::pi;
    const auto offset = [](double angle) {
        double d = angle - diagonal;
        while (d > std::numbers::pi)
            d -= 2 * std::numbers::pi;
        while (d <= -std::numbers::pi)
            d += 2 * std::numbers::pi;
        return d;
    };
    size_t first = 0;
    for (size_t i = 1; i < 4; ++i) {
        const double best = std::abs(offset(sorted[first].angle));
        const double candidate = std::abs(offset(sorted[i].angle));
        if (candidate < best - tie || (std::abs(candidate - best) <= tie && offset(sorted[i].angle) < 0))
            first = i;
    }
    return {sorted[first].point, sorted[(first + 1) % 4].point, sorted[(first + 2) % 4].point,
            sorted[(first + 3) % 4].point};
}

RectangleObservation observation(const std::array<cv::Point2f, 4>& named, cv::Size size, double confidence)
{
    const double width = std::max(1, size.width);
    const double height = std::max(1, size.height);
    const auto flip = [&](const cv::Point2f& p) { return QPointF(p.x / width, 1.0 - p.y / height); };
    RectangleObservation result;
    result.topLeft = flip(named[0]);
    result.topRight = flip(named[1]);
    result.bottomRight = flip(named[2]);
    result.bottomLeft = flip(named[3]);
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    for (const QPointF& p : {result.topLeft, result.topRight, result.bottomRight, result.bottomLeft}) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        bottom = std::min(bottom, p.y());
        top = std::max(top, p.y());
    }
    result.boundingBox = QRectF(left, bottom, right - left, top - bottom);
    result.confidence = std::clamp(confidence, 0.0, 1.0);
    return result;
}

cv::Mat thickEdges(const cv::Mat& blurred)
{
    cv::Mat edges;
    cv::Canny(blurred, edges, 30, 90);
    cv::dilate(edges, edges, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    return edges;
}

std::optional<double> edgeSupport(const cv::Mat& edges, const std::array<cv::Point2f, 4>& c)
{
    double total = 0;
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2f a = c[i], b = c[(i + 1) % 4];
        const int samples = std::clamp(int(std::hypot(b.x - a.x, b.y - a.y) / 2), 8, 256);
        int hits = 0;
        for (int s = 0; s < samples; ++s) {
            const float t = (s + 0.5f) / float(samples);
            const int x = int(std::lround(a.x + (b.x - a.x) * t));
            const int y = int(std::lround(a.y + (b.y - a.y) * t));
            if (x >= 0 && y >= 0 && x < edges.cols && y < edges.rows && edges.at<uchar>(y, x) != 0)
                ++hits;
        }
        const double share = double(hits) / samples;
        if (share < minimumSideSupport)
            return std::nullopt;
        total += share;
    }
    return total / 4;
}

std::optional<std::array<cv::Point2f, 4>> quadOfHull(const std::vector<cv::Point>& hull)
{
    if (hull.size() < 4)
        return std::nullopt;
    const double perimeter = cv::arcLength(hull, true);
    if (!(perimeter > 0))
        return std::nullopt;
    std::vector<cv::Point> polygon;
    for (const double share : {0.01, 0.02, 0.03, 0.045, 0.06}) {
        cv::approxPolyDP(hull, polygon, share * perimeter, true);
        if (polygon.size() == 4)
            break;
        if (polygon.size() < 4)
            return std::nullopt;
    }
    if (polygon.size() != 4 || !cv::isContourConvex(polygon))
        return std::nullopt;
    return std::array<cv::Point2f, 4>{cv::Point2f(polygon[0]), cv::Point2f(polygon[1]), cv::Point2f(polygon[2]),
                                      cv::Point2f(polygon[3])};
}

} // namespace VisionAnalysis
