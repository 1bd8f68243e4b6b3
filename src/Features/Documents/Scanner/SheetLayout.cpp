#include "Features/Documents/Scanner/SheetLayout.h"

#include "Platform/Vision/VisionImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace SheetLayout {

namespace {

// The straightened sheet's width in pixels: text of a page at a fifth of that is still strokes.
constexpr int straightenedWidth = 640;
// Print is what lies this many grey levels below its closed neighbourhood.
constexpr int inkDepth = 28;
// Less print than this tells nothing.
constexpr double minimumInk = 0.005;
// A profile entry at most this share of the print level counts as free of print.
constexpr double clearShare = 0.12;

double length(const QPointF& a, const QPointF& b, const QSizeF& picture)
{
    return std::hypot((b.x() - a.x()) * picture.width(), (b.y() - a.y()) * picture.height());
}

// How strongly a profile changes over a few entries: mean |p − running mean| over the mean.
double contrast(const std::vector<double>& profile, int window)
{
    const int n = int(profile.size());
    if (n < 2 * window + 1)
        return 0;
    std::vector<double> prefix(size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        prefix[size_t(i) + 1] = prefix[size_t(i)] + profile[size_t(i)];
    const double mean = prefix[size_t(n)] / n;
    if (!(mean > 1e-4))
        return 0;
    double deviation = 0;
    for (int i = 0; i < n; ++i) {
        const int low = std::max(0, i - window), high = std::min(n, i + window + 1);
        deviation += std::abs(profile[size_t(i)] - (prefix[size_t(high)] - prefix[size_t(low)]) / (high - low));
    }
    return deviation / n / mean;
}

// The share of print in each row (across = true) or column of `ink` within `area`.
std::vector<double> profile(const cv::Mat& ink, const cv::Rect& area, bool rows)
{
    cv::Mat sums;
    cv::reduce(ink(area), sums, rows ? 1 : 0, cv::REDUCE_AVG, CV_64F);
    std::vector<double> out(size_t(sums.total()));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = sums.at<double>(int(i)) / 255.0;
    return out;
}

} // namespace

double shapeAspect(const DocumentQuad& sheet, const QSizeF& picture)
{
    const double across =
        length(sheet.topLeft, sheet.topRight, picture) + length(sheet.bottomLeft, sheet.bottomRight, picture);
    const double down =
        length(sheet.topLeft, sheet.bottomLeft, picture) + length(sheet.topRight, sheet.bottomRight, picture);
    if (!(down > 0) || !std::isfinite(across))
        return 0;
    return across / down;
}

Reading read(const QImage& picture, const DocumentQuad& sheet)
{
    Reading reading;
    if (picture.isNull())
        return reading;
    reading.aspect = shapeAspect(sheet, QSizeF(picture.size()));
    if (!(reading.aspect > 0.2 && reading.aspect < 5))
        return reading;
    const QImage gray = VisionImage::paperGray(picture);
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8)
        return reading;
    const int width = straightenedWidth;
    const int height = std::clamp(int(std::lround(width / reading.aspect)), 64, 2 * width);
    try {
        const cv::Mat source(gray.height(), gray.width(), CV_8UC1, const_cast<uchar*>(gray.constBits()),
                             size_t(gray.bytesPerLine()));
        const auto pixel = [&](const QPointF& p) {
            return cv::Point2f(float(p.x() * gray.width()), float(p.y() * gray.height()));
        };
        const cv::Point2f from[] = {pixel(sheet.topLeft), pixel(sheet.topRight), pixel(sheet.bottomRight),
                                    pixel(sheet.bottomLeft)};
        const cv::Point2f to[] = {{0, 0}, {float(width), 0}, {float(width), float(height)}, {0, float(height)}};
        cv::Mat straight;
        cv::warpPerspective(source, straight, cv::getPerspectiveTransform(from, to), cv::Size(width, height),
                            cv::INTER_AREA, cv::BORDER_REPLICATE);
        // Strokes are thinner than the closing element; the fold's shading and uneven light are not.
        cv::Mat closed, ink;
        cv::morphologyEx(straight, closed, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {7, 7}));
        cv::threshold(closed - straight, ink, inkDepth, 255, cv::THRESH_BINARY);
        // The sheet's own edges and what lies beyond a slightly wrong outline stay out.
        const int marginX = width / 25, marginY = height / 25;
        const cv::Rect inner(marginX, marginY, width - 2 * marginX, height - 2 * marginY);
        if (inner.width < 16 || inner.height < 16)
            return reading;
        reading.inkShare = cv::mean(ink(inner))[0] / 255.0;

        // Lines across and down, in each half apart: two pages' lines need not lie level.
        const int half = inner.width / 2;
        const int rowWindow = std::max(2, inner.height / 60), columnWindow = std::max(2, half / 60);
        double across = 1e9, down = 1e9;
        for (const cv::Rect& part : {cv::Rect(inner.x, inner.y, half, inner.height),
                                     cv::Rect(inner.x + half, inner.y, inner.width - half, inner.height)}) {
            across = std::min(across, contrast(profile(ink, part, true), rowWindow));
            down = std::min(down, contrast(profile(ink, part, false), columnWindow));
        }
        reading.acrossContrast = across;
        reading.downContrast = down;

        // The gutter: the widest run of print-free columns whose middle lies in the middle third,
        // with print on both sides.
        const std::vector<double> columns = profile(ink, inner, false);
        const int n = int(columns.size());
        const double level = std::accumulate(columns.begin(), columns.end(), 0.0) / n;
        if (!(level > 1e-3))
            return reading;
        int bestStart = -1, bestLength = 0;
        for (int x = 0; x < n;) {
            if (columns[size_t(x)] > clearShare * level) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < n && columns[size_t(x)] <= clearShare * level)
                ++x;
            const double middle = (start + x) / 2.0 / n;
            if (middle >= 1.0 / 3 && middle <= 2.0 / 3 && x - start > bestLength) {
                bestStart = start;
                bestLength = x - start;
            }
        }
        if (bestStart < 0)
            return reading;
        const double leftInk =
            std::accumulate(columns.begin(), columns.begin() + bestStart, 0.0) / std::max(1, bestStart);
        const double rightInk = std::accumulate(columns.begin() + bestStart + bestLength, columns.end(), 0.0)
                                / std::max(1, n - bestStart - bestLength);
        if (leftInk < 0.5 * level || rightInk < 0.5 * level)
            return reading;
        // In units of the whole sheet's width.
        reading.gutter = (inner.x + bestStart + bestLength / 2.0) / width;
        reading.gutterWidth = double(bestLength) / width;
    } catch (const cv::Exception&) {
        Reading shapeOnly;
        shapeOnly.aspect = reading.aspect;
        return shapeOnly;
    }
    return reading;
}

bool linesRunDown(const Reading& reading)
{
    return reading.inkShare >= minimumInk && reading.downContrast >= acrossOverDown * reading.acrossContrast;
}

bool clearly(const Reading& reading)
{
    return reading.inkShare >= minimumInk
           && std::max(reading.acrossContrast, reading.downContrast)
                  >= clearLines * std::min(reading.acrossContrast, reading.downContrast);
}

Kind kind(const Reading& reading)
{
    if (!(reading.inkShare >= minimumInk))
        return Kind::unknown;
    if (linesRunDown(reading))
        return Kind::singlePage;
    const bool linesAcross = reading.acrossContrast >= acrossOverDown * reading.downContrast;
    if (!linesAcross)
        return Kind::unknown;
    if (reading.aspect >= spreadMinimumAspect && reading.aspect <= spreadMaximumAspect && reading.gutter
        && reading.gutterWidth >= minimumGutterWidth)
        return Kind::spread;
    return Kind::singlePage;
}

} // namespace SheetLayout
