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
        int hits = 0, inside = 0;
        for (int s = 0; s < samples; ++s) {
            const float t = (s + 0.5f) / float(samples);
            const int x = int(std::lround(a.x + (b.x - a.x) * t));
            const int y = int(std::lround(a.y + (b.y - a.y) * t));
            if (x < 0 || y < 0 || x >= edges.cols || y >= edges.rows)
                continue;
            ++inside;
            if (edges.at<uchar>(y, x) != 0)
                ++hits;
        }
        // What lies past the frame is not in the picture to show it.
        if (inside < std::max(8, samples / 10))
            return std::nullopt;
        const double share = double(hits) / inside;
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

void drawFrame(cv::Mat& edges)
{
    cv::rectangle(edges, cv::Rect(0, 0, edges.cols, edges.rows), cv::Scalar(255), 2 * frameWidth - 1);
}

std::optional<std::array<cv::Point2f, 4>> quadOfSides(const std::vector<cv::Point>& hull, cv::Size picture)
{
    const size_t n = hull.size();
    if (n < 4)
        return std::nullopt;
    const auto direction = [](const cv::Point2f& a, const cv::Point2f& b) { return std::atan2(b.y - a.y, b.x - a.x); };
    const auto turn = [](double from, double to) { return std::abs(std::remainder(to - from, 2 * std::numbers::pi)); };
    const auto point = [&](size_t i) { return cv::Point2f(hull[i % n]); };
    // Whether the edge from hull point i to the next runs along the frame.
    const float low = frameWidth, right = float(picture.width - 1 - frameWidth),
                bottom = float(picture.height - 1 - frameWidth);
    const auto alongFrame = [&](size_t i) {
        const cv::Point2f a = point(i), b = point(i + 1);
        return (a.x <= low && b.x <= low) || (a.y <= low && b.y <= low) || (a.x >= right && b.x >= right)
               || (a.y >= bottom && b.y >= bottom);
    };
    // A straight run bends by at most this much from its first edge to any later one: a side's
    // pixel steps leave a hull of nearly straight pieces, a rounded corner many short turning ones.
    constexpr double straight = 8 * std::numbers::pi / 180;
    // Start where the hull turns most, so no run is split at the list's start.
    size_t start = 0;
    double sharpest = -1;
    for (size_t i = 0; i < n; ++i) {
        const double t = turn(direction(point(i + n - 1), point(i)), direction(point(i), point(i + 1)));
        if (t > sharpest) {
            sharpest = t;
            start = i;
        }
    }
    struct Run {
        cv::Point2f from, to;
        double length() const { return std::hypot(double(to.x - from.x), double(to.y - from.y)); }
    };
    std::vector<Run> runs;
    double perimeter = 0;
    for (size_t k = 0; k < n;) {
        const size_t first = start + k;
        const double heading = direction(point(first), point(first + 1));
        const bool frame = alongFrame(first);
        size_t last = first + 1;
        while (last < start + n && alongFrame(last) == frame
               && turn(heading, direction(point(last), point(last + 1))) <= straight)
            ++last;
        const Run run{point(first), point(last)};
        perimeter += run.length();
        if (!frame)
            runs.push_back(run);
        k = last - start;
    }
    if (runs.size() < 4 || !(perimeter > 0))
        return std::nullopt;
    // The four longest, kept in their order around the hull.
    std::vector<size_t> order(runs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return runs[a].length() > runs[b].length(); });
    order.resize(4);
    std::sort(order.begin(), order.end());
    double sides = 0;
    for (size_t i : order)
        sides += runs[i].length();
    if (sides < 0.7 * perimeter)
        return std::nullopt;
    std::array<cv::Point2f, 4> corners;
    for (size_t k = 0; k < 4; ++k) {
        const Run& a = runs[order[k]];
        const Run& b = runs[order[(k + 1) % 4]];
        const cv::Point2f da = a.to - a.from, db = b.to - b.from;
        const double cross = double(da.x) * db.y - double(da.y) * db.x;
        // Sides of a quadrilateral meet at a clear angle (a quarter of a right angle at least).
        if (std::abs(cross) < std::sin(std::numbers::pi / 8) * a.length() * b.length())
            return std::nullopt;
        const cv::Point2f w = b.from - a.from;
        const double t = (double(w.x) * db.y - double(w.y) * db.x) / cross;
        const cv::Point2f corner = a.from + da * float(t);
        // A rounded corner leaves both runs a radius short of it; a corner cut off by the frame
        // leaves one run ending near it and the other, shallower one further off.
        const double toA = std::hypot(corner.x - a.to.x, corner.y - a.to.y);
        const double toB = std::hypot(corner.x - b.from.x, corner.y - b.from.y);
        const double longer = std::max(a.length(), b.length());
        if (std::min(toA, toB) > 0.25 * longer || std::max(toA, toB) > longer)
            return std::nullopt;
        corners[(k + 1) % 4] = corner;
    }
    const std::vector<cv::Point2f> polygon(corners.begin(), corners.end());
    if (!cv::isContourConvex(polygon))
        return std::nullopt;
    return corners;
}

} // namespace VisionAnalysis
