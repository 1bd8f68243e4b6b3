#include "Platform/Vision/RectangleDetector.h"

#include "Platform/Vision/VisionAnalysis.h"

#include <QDebug>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace RectangleDetector {

namespace {

// A quadrilateral stands for its contour only when their areas agree this closely.
constexpr double minimumOutlineFit = 0.9;

struct Candidate {
    std::array<cv::Point2f, 4> corners; // named, pixel coordinates, y down
    double confidence = 0;
    double area = 0;
};

double length(const cv::Point2f& a, const cv::Point2f& b)
{
    return std::hypot(double(b.x - a.x), double(b.y - a.y));
}

// The largest difference between a corner's angle and a right angle, in degrees.
double largestCornerDeviation(const std::array<cv::Point2f, 4>& c)
{
    double worst = 0;
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2f a = c[(i + 3) % 4] - c[i];
        const cv::Point2f b = c[(i + 1) % 4] - c[i];
        const double na = std::hypot(a.x, a.y), nb = std::hypot(b.x, b.y);
        if (na <= 0 || nb <= 0)
            return 180;
        const double cosine = std::clamp(double(a.dot(b)) / (na * nb), -1.0, 1.0);
        worst = std::max(worst, std::abs(std::acos(cosine) * 180.0 / std::numbers::pi - 90.0));
    }
    return worst;
}

struct Limits {
    double minimumRatio;
    double maximumRatio;
    double minimumLongerSide; // pixels
    double tolerance;         // degrees
};

void collect(const cv::Mat& map, const cv::Mat& support, const Limits& limits, std::vector<Candidate>& out)
{
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(map, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    std::vector<cv::Point> hull;
    for (const std::vector<cv::Point>& contour : contours) {
        const cv::Rect box = cv::boundingRect(contour);
        if (std::max(box.width, box.height) < limits.minimumLongerSide)
            continue;
        cv::convexHull(contour, hull);
        // Where the sides meet, which rounded or cut-off corners leave out of the hull; else the
        // hull's own corners.
        std::optional<std::array<cv::Point2f, 4>> quad = VisionAnalysis::quadOfSides(hull, map.size());
        if (!quad)
            quad = VisionAnalysis::quadOfHull(hull);
        if (!quad)
            continue;
        const std::array<cv::Point2f, 4> named = VisionAnalysis::namedCorners(*quad);
        const std::vector<cv::Point2f> polygon(named.begin(), named.end());
        const double area = cv::contourArea(polygon);
        const double hullArea = cv::contourArea(hull);
        if (!(area > 0) || std::min(area, hullArea) / std::max(area, hullArea) < minimumOutlineFit)
            continue;
        const double width = (length(named[0], named[1]) + length(named[3], named[2])) / 2;
        const double height = (length(named[0], named[3]) + length(named[1], named[2])) / 2;
        const double longer = std::max(width, height), shorter = std::min(width, height);
        if (longer < limits.minimumLongerSide || !(longer > 0))
            continue;
        const double ratio = shorter / longer;
        if (ratio < limits.minimumRatio || ratio > limits.maximumRatio)
            continue;
        if (largestCornerDeviation(named) > limits.tolerance)
            continue;
        const std::optional<double> confidence = VisionAnalysis::edgeSupport(support, named);
        if (!confidence)
            continue;
        out.push_back({named, *confidence, area});
    }
}

// Every corner within `tolerance` pixels of the same-named corner: the inner and outer outline of
// one border, or the two rings an edge and a threshold leave around one sheet.
bool nearlySame(const Candidate& a, const Candidate& b, double tolerance)
{
    for (size_t i = 0; i < 4; ++i) {
        if (length(a.corners[i], b.corners[i]) > tolerance)
            return false;
    }
    return true;
}

int oddAtLeast(int value, int least)
{
    value = std::max(value, least);
    return value % 2 == 0 ? value + 1 : value;
}

} // namespace

QList<RectangleObservation> detect(const QImage& image, const RectangleDetectionRequest& request,
                                   ImageOrientation orientation)
{
    try {
        const cv::Mat gray = VisionAnalysis::uprightGray(image, orientation);
        if (gray.empty())
            return {};
        const auto finiteOr = [](double value, double fallback) { return std::isfinite(value) ? value : fallback; };
        const double minimumRatio = std::clamp(finiteOr(request.minimumAspectRatio, 0.0), 0.0, 1.0);
        const double maximumRatio = std::clamp(finiteOr(request.maximumAspectRatio, 1.0), 0.0, 1.0);
        const int shorterSide = std::min(gray.cols, gray.rows);
        const Limits limits{minimumRatio, maximumRatio,
                            std::max(4.0, std::clamp(finiteOr(request.minimumSize, 0.0), 0.0, 1.0) * shorterSide),
                            std::clamp(finiteOr(request.quadratureTolerance, 30.0), 0.0, 90.0)};

        cv::Mat blurred;
        cv::GaussianBlur(gray, blurred, cv::Size(5, 5), 0);
        const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
        // Pass one: Canny edges, thickened so a slightly broken side still closes.
        cv::Mat cannyMap = VisionAnalysis::thickEdges(blurred);
        // Pass two: what is darker than its neighbourhood, which rings a pale sheet from outside even
        // where its border is too soft for Canny.
        cv::Mat binary;
        cv::adaptiveThreshold(blurred, binary, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                              oddAtLeast(shorterSide / 20, 15), 7);
        cv::Mat thresholdMap;
        cv::dilate(binary, thresholdMap, kernel);
        // Confidence is read on the edges the picture really has, two pixels either way; an outline
        // the threshold ring suggests but no edge supports is no rectangle.
        cv::Mat support;
        cv::dilate(cannyMap, support, kernel);
        // The frame closes the outline of a sheet that runs a little past it, so its inside is still
        // one region; drawn after the support, it lends no confidence (it is no edge the picture has).
        VisionAnalysis::drawFrame(cannyMap);
        VisionAnalysis::drawFrame(thresholdMap);

        std::vector<Candidate> candidates;
        collect(cannyMap, support, limits, candidates);
        collect(thresholdMap, support, limits, candidates);
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.confidence != b.confidence ? a.confidence > b.confidence : a.area > b.area;
        });

        const double minimumConfidence = finiteOr(request.minimumConfidence, 0.0);
        const size_t most = size_t(std::max(1, request.maximumObservations));
        const double duplicateDistance = 0.04 * shorterSide;
        std::vector<Candidate> kept;
        for (const Candidate& candidate : candidates) {
            if (candidate.confidence < minimumConfidence)
                break;
            if (std::any_of(kept.cbegin(), kept.cend(),
                            [&](const Candidate& k) { return nearlySame(k, candidate, duplicateDistance); }))
                continue;
            kept.push_back(candidate);
            if (kept.size() >= most)
                break;
        }
        QList<RectangleObservation> results;
        for (const Candidate& candidate : kept)
            results.append(VisionAnalysis::observation(candidate.corners, gray.size(), candidate.confidence));
        return results;
    } catch (const cv::Exception& error) {
        qWarning() << "Rectangle detection failed:" << error.what();
        return {};
    }
}

} // namespace RectangleDetector
