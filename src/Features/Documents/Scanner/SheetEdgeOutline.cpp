#include "Features/Documents/Scanner/SheetEdgeOutline.h"

#include <QDebug>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace SheetEdgeOutline {

namespace {

// Lines need no more detail than this.
constexpr int analysedSide = 800;
// Segments shorter than this share of the picture's shorter side are print, not edges.
constexpr double shortestSegment = 0.05;
// A line needs segments of this much length in all (share of the shorter side).
constexpr double leastSupport = 0.12;
// The longest lines of each direction that are paired.
constexpr size_t linesPerDirection = 12;
// Each real side lies on edges for at least this share of its visible length.
constexpr double minimumSideSupport = 0.55;
// Paper is this much paler (grey level less colour) just inside a side than just outside it.
constexpr double paperContrast = 8;
// Along a real side, the paper is paler than the desk by at least `stepContrast` at this share of
// it: a desk's busy texture gives edges anywhere, but no steady step.
constexpr double stepContrast = 5;
constexpr double minimumSteps = 0.75;
// And at half of each quarter of it: a line that runs on past the sheet's corner is not its side.
constexpr double minimumQuarterSteps = 0.5;
// A frame side stands for a side past the frame only where what it cuts is as pale as the paper.
constexpr double frameStripTolerance = 14;
// A frame side counts for this much less than a side of the sheet's own.
constexpr double frameSideWeight = 0.85;
// Print covers at least this share of the sheet.
constexpr double minimumPrint = 0.005;
// Corners meet at right angles give or take this much (perspective and a sheet's tilt).
constexpr double cornerTolerance = 32;
// Corners may lie this share of the picture past the frame.
constexpr double pastFrame = 0.08;

struct Line {
    cv::Point2d point, direction; // direction of unit length
    double support = 0;
    bool frame = false;
};

double angleBetween(const cv::Point2d& a, const cv::Point2d& b)
{
    // Directions without sense: 0…90°.
    const double cosine = std::abs(a.x * b.x + a.y * b.y);
    return std::acos(std::clamp(cosine, 0.0, 1.0)) * 180 / std::numbers::pi;
}

double distanceTo(const Line& line, const cv::Point2d& p)
{
    const cv::Point2d d = p - line.point;
    return std::abs(d.x * line.direction.y - d.y * line.direction.x);
}

std::optional<cv::Point2d> meet(const Line& a, const Line& b)
{
    const double cross = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
    if (std::abs(cross) < 1e-6)
        return std::nullopt;
    const cv::Point2d w = b.point - a.point;
    const double t = (w.x * b.direction.y - w.y * b.direction.x) / cross;
    return a.point + a.direction * t;
}

// Segments joined into lines: a segment joins the line it runs along (within a few pixels and
// degrees), longest first.
std::vector<Line> linesOf(const std::vector<cv::Vec4f>& segments, double shorter)
{
    std::vector<std::pair<double, cv::Vec4f>> sorted;
    for (const cv::Vec4f& s : segments) {
        const double length = std::hypot(s[2] - s[0], s[3] - s[1]);
        if (length >= shortestSegment * shorter)
            sorted.push_back({length, s});
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const double near = std::max(2.0, 0.008 * shorter);
    std::vector<Line> lines;
    for (const auto& [length, s] : sorted) {
        const cv::Point2d a(s[0], s[1]), b(s[2], s[3]);
        const cv::Point2d direction = (b - a) / length;
        auto joined = std::find_if(lines.begin(), lines.end(), [&](const Line& line) {
            return angleBetween(line.direction, direction) < 2.5 && distanceTo(line, a) < near
                   && distanceTo(line, b) < near;
        });
        if (joined != lines.end())
            joined->support += length;
        else
            lines.push_back({a, direction, length, false});
    }
    return lines;
}

struct Maps {
    cv::Mat edges;   // Canny, thickened
    cv::Mat paper;   // grey level less colour, CV_32F
    cv::Mat strokes; // print, 0 or 255
    cv::Size size;
};

float at(const cv::Mat& map, const cv::Point2d& p)
{
    const int x = std::clamp(int(std::lround(p.x)), 0, map.cols - 1);
    const int y = std::clamp(int(std::lround(p.y)), 0, map.rows - 1);
    return map.type() == CV_32F ? map.at<float>(y, x) : float(map.at<uchar>(y, x));
}

bool inside(const cv::Size& size, const cv::Point2d& p)
{
    return p.x >= 0 && p.y >= 0 && p.x <= size.width - 1 && p.y <= size.height - 1;
}

struct Side {
    double support = 0;  // share of the visible length on edges
    double steps = 0;    // share of it where the paper is clearly paler inside than outside
    double weakest = 0;  // that share in the weakest quarter of the side
    double paperIn = 0;  // mean paleness just inside
    double paperOut = 0; // and just outside
    bool visible = false;
};

// A side from a to b of a quadrilateral around `centre`, measured where it lies in the picture.
Side measure(const Maps& maps, const cv::Point2d& a, const cv::Point2d& b, const cv::Point2d& centre, double offset)
{
    Side side;
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (!(length > 0))
        return side;
    cv::Point2d normal(-(b.y - a.y) / length, (b.x - a.x) / length);
    if ((centre - a).dot(normal) < 0)
        normal = -normal; // pointing inwards
    const int samples = std::clamp(int(length / 2), 16, 200);
    int seen = 0, hits = 0, paired = 0, steps = 0;
    std::array<int, 4> quarterPairs{}, quarterSteps{};
    double in = 0, out = 0;
    for (int s = 0; s < samples; ++s) {
        const double t = (s + 0.5) / samples;
        const cv::Point2d p = a + (b - a) * t;
        if (!inside(maps.size, p))
            continue;
        ++seen;
        hits += at(maps.edges, p) > 0 ? 1 : 0;
        // Away from the corners, where the neighbouring side's shadow lies.
        const cv::Point2d pIn = p + normal * offset, pOut = p - normal * offset;
        if (t > 0.1 && t < 0.9 && inside(maps.size, pIn) && inside(maps.size, pOut)) {
            const float paperIn = at(maps.paper, pIn), paperOut = at(maps.paper, pOut);
            in += paperIn;
            out += paperOut;
            const bool step = paperIn - paperOut >= stepContrast;
            steps += step ? 1 : 0;
            ++paired;
            const size_t quarter = size_t(std::clamp(int((t - 0.1) / 0.2), 0, 3));
            ++quarterPairs[quarter];
            quarterSteps[quarter] += step ? 1 : 0;
        }
    }
    if (seen < std::max(8, samples / 5) || paired < 4)
        return side;
    side.visible = true;
    side.support = double(hits) / seen;
    side.paperIn = in / paired;
    side.paperOut = out / paired;
    side.steps = double(steps) / paired;
    side.weakest = 1;
    for (size_t q = 0; q < 4; ++q) {
        if (quarterPairs[q] >= 2)
            side.weakest = std::min(side.weakest, double(quarterSteps[q]) / quarterPairs[q]);
    }
    return side;
}

// The paleness just inside a frame side, the median so that print there does not count: what the
// frame cuts off there.
double stripPaper(const Maps& maps, const cv::Point2d& a, const cv::Point2d& b, double offset)
{
    const cv::Point2d clampedA(std::clamp(a.x, 0.0, maps.size.width - 1.0),
                               std::clamp(a.y, 0.0, maps.size.height - 1.0));
    const cv::Point2d clampedB(std::clamp(b.x, 0.0, maps.size.width - 1.0),
                               std::clamp(b.y, 0.0, maps.size.height - 1.0));
    std::vector<float> values;
    for (int s = 1; s < 40; ++s) {
        const cv::Point2d p = clampedA + (clampedB - clampedA) * (s / 40.0);
        // Straight in from the frame.
        const cv::Point2d in = p
                               + cv::Point2d(p.x <= 1                     ? offset
                                             : p.x >= maps.size.width - 2 ? -offset
                                                                          : 0,
                                             p.y <= 1                      ? offset
                                             : p.y >= maps.size.height - 2 ? -offset
                                                                           : 0);
        if (inside(maps.size, in))
            values.push_back(at(maps.paper, in));
    }
    if (values.empty())
        return -1e9;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

double printShare(const Maps& maps, const std::array<cv::Point2d, 4>& c)
{
    // Bilinear samples over the middle 90 % of the quadrilateral.
    constexpr int grid = 48;
    int seen = 0, ink = 0;
    for (int j = 0; j < grid; ++j) {
        const double v = 0.05 + 0.9 * (j + 0.5) / grid;
        for (int i = 0; i < grid; ++i) {
            const double u = 0.05 + 0.9 * (i + 0.5) / grid;
            const cv::Point2d p =
                c[0] * ((1 - u) * (1 - v)) + c[1] * (u * (1 - v)) + c[2] * (u * v) + c[3] * ((1 - u) * v);
            if (!inside(maps.size, p))
                continue;
            ++seen;
            ink += at(maps.strokes, p) > 0 ? 1 : 0;
        }
    }
    return seen > 0 ? double(ink) / seen : 0;
}

double cornerDeviation(const std::array<cv::Point2d, 4>& c)
{
    double worst = 0;
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2d a = c[(i + 3) % 4] - c[i], b = c[(i + 1) % 4] - c[i];
        const double na = std::hypot(a.x, a.y), nb = std::hypot(b.x, b.y);
        if (!(na > 0) || !(nb > 0))
            return 180;
        const double cosine = std::clamp(a.dot(b) / (na * nb), -1.0, 1.0);
        worst = std::max(worst, std::abs(std::acos(cosine) * 180 / std::numbers::pi - 90));
    }
    return worst;
}

Maps mapsOf(const cv::Mat& bgr)
{
    Maps maps;
    maps.size = bgr.size();
    cv::Mat lab;
    cv::cvtColor(bgr, lab, cv::COLOR_BGR2Lab);
    std::vector<cv::Mat> channels;
    cv::split(lab, channels);
    cv::Mat lightness, a, b;
    channels[0].convertTo(lightness, CV_32F);
    channels[1].convertTo(a, CV_32F, 1, -128);
    channels[2].convertTo(b, CV_32F, 1, -128);
    maps.paper = lightness - 1.5 * (cv::abs(a) + cv::abs(b));
    cv::GaussianBlur(maps.paper, maps.paper, cv::Size(5, 5), 0);
    cv::Mat gray, blurred;
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(gray, blurred, cv::Size(5, 5), 0);
    cv::Canny(blurred, maps.edges, 30, 90);
    cv::dilate(maps.edges, maps.edges, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    const int side = std::max(7, std::min(gray.cols, gray.rows) / 90) | 1;
    cv::Mat closed;
    cv::morphologyEx(gray, closed, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side)));
    cv::threshold(closed - gray, maps.strokes, 28, 255, cv::THRESH_BINARY);
    return maps;
}

std::vector<cv::Vec4f> segmentsOf(const cv::Mat& bgr)
{
    cv::Mat gray;
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    std::vector<cv::Vec4f> segments;
    cv::createLineSegmentDetector(cv::LSD_REFINE_STD)->detect(gray, segments);
    return segments;
}

} // namespace

std::optional<DocumentQuad> find(const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    try {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        const cv::Mat wrapped(rgb.height(), rgb.width(), CV_8UC4, const_cast<uchar*>(rgb.constBits()),
                              size_t(rgb.bytesPerLine()));
        const double scale = std::min(1.0, double(analysedSide) / std::max(rgb.width(), rgb.height()));
        cv::Mat bgr;
        cv::cvtColor(wrapped, bgr, cv::COLOR_BGRA2BGR);
        if (scale < 1)
            cv::resize(bgr, bgr, cv::Size(), scale, scale, cv::INTER_AREA);
        if (bgr.cols < 32 || bgr.rows < 32)
            return std::nullopt;
        const cv::Size size = bgr.size();
        const double shorter = std::min(size.width, size.height);
        const Maps maps = mapsOf(bgr);

        std::vector<Line> across, down;
        for (const Line& line : linesOf(segmentsOf(bgr), shorter)) {
            if (line.support < leastSupport * shorter)
                continue;
            (std::abs(line.direction.x) >= std::abs(line.direction.y) ? across : down).push_back(line);
        }
        for (std::vector<Line>* lines : {&across, &down}) {
            std::stable_sort(lines->begin(), lines->end(),
                             [](const Line& a, const Line& b) { return a.support > b.support; });
            if (lines->size() > linesPerDirection)
                lines->resize(linesPerDirection);
        }
        const double w = size.width - 1, h = size.height - 1;
        across.push_back({{0, 0}, {1, 0}, 0, true});
        across.push_back({{0, h}, {1, 0}, 0, true});
        down.push_back({{0, 0}, {0, 1}, 0, true});
        down.push_back({{w, 0}, {0, 1}, 0, true});

        // A little wider than the picture: sides along the frame must not coincide with it, which
        // the clipping below takes badly.
        const std::vector<cv::Point2f> frame{
            {-0.5f, -0.5f}, {float(w) + 0.5f, -0.5f}, {float(w) + 0.5f, float(h) + 0.5f}, {-0.5f, float(h) + 0.5f}};
        const double offset = std::max(3.0, 0.012 * shorter);
        // The middle of a line: where it crosses the picture's middle.
        const auto middleY = [&](const Line& l) {
            return std::abs(l.direction.x) > 1e-9 ? l.point.y + (w / 2 - l.point.x) / l.direction.x * l.direction.y
                                                  : l.point.y;
        };
        const auto middleX = [&](const Line& l) {
            return std::abs(l.direction.y) > 1e-9 ? l.point.x + (h / 2 - l.point.y) / l.direction.y * l.direction.x
                                                  : l.point.x;
        };
        std::optional<std::array<cv::Point2d, 4>> best;
        double bestScore = 0;
        for (size_t i = 0; i < across.size(); ++i) {
            for (size_t j = i + 1; j < across.size(); ++j) {
                const Line& top = middleY(across[i]) < middleY(across[j]) ? across[i] : across[j];
                const Line& bottom = &top == &across[i] ? across[j] : across[i];
                for (size_t k = 0; k < down.size(); ++k) {
                    for (size_t m = k + 1; m < down.size(); ++m) {
                        const Line& left = middleX(down[k]) < middleX(down[m]) ? down[k] : down[m];
                        const Line& right = &left == &down[k] ? down[m] : down[k];
                        const std::array<const Line*, 4> sides{&top, &right, &bottom, &left};
                        const int frameSides = int(top.frame) + int(right.frame) + int(bottom.frame) + int(left.frame);
                        if (frameSides > 2)
                            continue;
                        const auto tl = meet(top, left), tr = meet(top, right), br = meet(bottom, right),
                                   bl = meet(bottom, left);
                        if (!tl || !tr || !br || !bl)
                            continue;
                        const std::array<cv::Point2d, 4> c{*tl, *tr, *br, *bl};
                        bool near = true;
                        for (const cv::Point2d& p : c)
                            near = near && p.x >= -pastFrame * w && p.x <= (1 + pastFrame) * w && p.y >= -pastFrame * h
                                   && p.y <= (1 + pastFrame) * h;
                        if (!near || cornerDeviation(c) > cornerTolerance)
                            continue;
                        const std::vector<cv::Point2f> polygon{cv::Point2f(c[0]), cv::Point2f(c[1]), cv::Point2f(c[2]),
                                                               cv::Point2f(c[3])};
                        if (!cv::isContourConvex(polygon))
                            continue;
                        std::vector<cv::Point2f> clipped;
                        const double visible = cv::intersectConvexConvex(polygon, frame, clipped, true);
                        const double share = visible / (w * h);
                        if (share < 0.1 || share > 0.95 || visible < 0.7 * cv::contourArea(polygon))
                            continue;
                        const cv::Point2d centre = (c[0] + c[1] + c[2] + c[3]) / 4;
                        double support = 0, paperIn = 0;
                        int real = 0;
                        bool sidesHold = true;
                        for (size_t s = 0; s < 4 && sidesHold; ++s) {
                            if (sides[s]->frame)
                                continue;
                            const Side side = measure(maps, c[s], c[(s + 1) % 4], centre, offset);
                            sidesHold = side.visible && side.support >= minimumSideSupport
                                        && side.paperIn - side.paperOut >= paperContrast && side.steps >= minimumSteps
                                        && side.weakest >= minimumQuarterSteps;
                            support += side.support * side.steps;
                            paperIn += side.paperIn;
                            ++real;
                        }
                        if (!sidesHold || real < 2)
                            continue;
                        support /= real;
                        paperIn /= real;
                        for (size_t s = 0; s < 4 && sidesHold; ++s) {
                            if (sides[s]->frame)
                                sidesHold =
                                    stripPaper(maps, c[s], c[(s + 1) % 4], offset) >= paperIn - frameStripTolerance;
                        }
                        if (!sidesHold)
                            continue;
                        // A side of its own beats the frame: a sheet just inside the frame is not cut by it.
                        const double score = share * support * std::pow(frameSideWeight, frameSides);
                        if (score <= bestScore || printShare(maps, c) < minimumPrint)
                            continue;
                        best = c;
                        bestScore = score;
                    }
                }
            }
        }
        if (!best)
            return std::nullopt;
        const auto normalised = [&](const cv::Point2d& p) { return QPointF(p.x / w, p.y / h); };
        return DocumentQuad{normalised((*best)[0]), normalised((*best)[1]), normalised((*best)[2]),
                            normalised((*best)[3])};
    } catch (const cv::Exception& error) {
        qWarning() << "Sheet edge outline failed:" << error.what();
        return std::nullopt;
    }
}

} // namespace SheetEdgeOutline
