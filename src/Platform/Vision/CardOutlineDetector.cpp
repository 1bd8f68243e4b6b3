#include "Platform/Vision/CardOutlineDetector.h"

#include "Core/Services/ImageFileWriter.h"
#include "Platform/Vision/VisionAnalysis.h"

#include <QDebug>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace CardOutlineDetector {

namespace {

constexpr int analysedSide = 1280;
// A gradient this strong (Sobel on 0…255 levels, about a step of six levels after the blur)
// counts as an edge: a pale card on white paper still shows one.
constexpr float edgeStrength = 24;
// A side's ends are left out over this share of its length at either end: a rounded corner
// (3.7 % of a card's width, more of its height) bends away from the straight line there.
constexpr double cornerShare = 0.1;
// Every side must show at least this share of its samples as an edge across it, and the four on
// the whole at least `meanSupport`.
constexpr double sideSupport = 0.7;
constexpr double meanSupport = 0.8;
// An edge sample is a step between two regions: a few pixels either side of it, some colour
// channel differs by this many levels (a thin printed line has the same paper on both sides).
constexpr int stepReach = 3;
constexpr int stepLevels = 10;
// Past a corner, a side's line may run on as a clear edge (this share of a stretch a quarter of
// the side long) at most `mostContinued` times of eight: a card laid along a desk's edge or a
// ruler, or a busy desk, may seem to continue one side; a mosaic's or a window grid's lines
// continue on every side.
constexpr double continuedSupport = 0.8;
constexpr int mostContinued = 2;
// A card's print keeps off its edges: a strip just inside each side (from 2 to 5 % of the card's
// height in) is of one even tone, its grey levels deviating at most this much, along at least
// three sides (something lying over the card may cross the fourth). A chequered board, a sign's
// lettering or a circuit's parts run up to their outline.
constexpr double plainMargin = 20;
// The edge samples of one side mostly agree on which side is brighter.
constexpr double sidePolarity = 0.7;
// Paired sides lie within this angle of each other (perspective narrows a card seen at a slant),
// and neighbouring sides meet within this many degrees of a right angle.
constexpr double parallelTolerance = 12;
constexpr double squareTolerance = 30;
// Lines proposed a picture, longest first: a card's sides are among the longer straight runs.
constexpr size_t mostLines = 160;

struct Gradients {
    cv::Mat bgr;               // the blurred picture
    cv::Mat gx, gy, magnitude; // CV_32F; at each pixel the colour channel that changes most
};

struct Line {
    cv::Point2d from, to;  // the segment that proposed it
    cv::Point2d direction; // unit, from → to
    double length = 0;
    double angle = 0; // of the direction, 0…π
};

struct Side {
    double share = 0;    // of its samples on an edge across it
    double polarity = 0; // of those, the share agreeing on the brighter side
    std::vector<cv::Point2f> points;
};

struct Candidate {
    std::array<cv::Point2f, 4> corners; // named, analysed pixels
    double support = 0;
    double score = 0;
};

double distance(const cv::Point2d& a, const cv::Point2d& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

Gradients colourGradients(const cv::Mat& bgr)
{
    std::vector<cv::Mat> channels;
    cv::split(bgr, channels);
    Gradients g;
    g.bgr = bgr;
    g.gx = cv::Mat::zeros(bgr.size(), CV_32F);
    g.gy = cv::Mat::zeros(bgr.size(), CV_32F);
    g.magnitude = cv::Mat::zeros(bgr.size(), CV_32F);
    cv::Mat dx, dy, magnitude, stronger;
    for (const cv::Mat& channel : channels) {
        cv::Sobel(channel, dx, CV_32F, 1, 0, 3);
        cv::Sobel(channel, dy, CV_32F, 0, 1, 3);
        cv::magnitude(dx, dy, magnitude);
        cv::compare(magnitude, g.magnitude, stronger, cv::CMP_GT);
        dx.copyTo(g.gx, stronger);
        dy.copyTo(g.gy, stronger);
        magnitude.copyTo(g.magnitude, stronger);
    }
    return g;
}

// Straight segments of every colour channel, as lines, longest first, one for each line they lie on.
std::vector<Line> proposedLines(const cv::Mat& bgr, double shortest)
{
    std::vector<cv::Mat> channels;
    cv::split(bgr, channels);
    const cv::Ptr<cv::LineSegmentDetector> detector = cv::createLineSegmentDetector(cv::LSD_REFINE_STD);
    std::vector<Line> lines;
    for (const cv::Mat& channel : channels) {
        std::vector<cv::Vec4f> segments;
        detector->detect(channel, segments);
        for (const cv::Vec4f& s : segments) {
            Line line;
            line.from = {s[0], s[1]};
            line.to = {s[2], s[3]};
            line.length = distance(line.from, line.to);
            if (line.length < shortest)
                continue;
            line.direction = (line.to - line.from) / line.length;
            line.angle = std::atan2(line.direction.y, line.direction.x);
            if (line.angle < 0)
                line.angle += std::numbers::pi;
            lines.push_back(line);
        }
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.length > b.length; });
    // The same edge seen on several channels, or broken into pieces: the longest piece stands for it.
    std::vector<Line> distinct;
    for (const Line& line : lines) {
        const cv::Point2d middle = (line.from + line.to) * 0.5;
        const bool known = std::any_of(distinct.cbegin(), distinct.cend(), [&](const Line& kept) {
            const double turn = std::abs(std::remainder(line.angle - kept.angle, std::numbers::pi));
            const cv::Point2d normal(-kept.direction.y, kept.direction.x);
            return turn < 2 * std::numbers::pi / 180 && std::abs((middle - kept.from).dot(normal)) < 2.5;
        });
        if (!known)
            distinct.push_back(line);
        if (distinct.size() >= mostLines)
            break;
    }
    return distinct;
}

std::optional<cv::Point2d> meet(const cv::Point2d& p, const cv::Point2d& d, const cv::Point2d& q, const cv::Point2d& e)
{
    const double cross = d.x * e.y - d.y * e.x;
    if (std::abs(cross) < 1e-9)
        return std::nullopt;
    const cv::Point2d w = q - p;
    const double t = (w.x * e.y - w.y * e.x) / cross;
    return p + d * t;
}

// Whether the colour `stepReach` pixels beyond `q` towards `outward` differs from that as far the
// other way by at least stepLevels in some channel, brighter outside when `outBrighter`.
bool step(const cv::Mat& bgr, const cv::Point2d& q, const cv::Point2d& outward, bool outBrighter)
{
    const cv::Point2d out = q + outward * stepReach, in = q - outward * stepReach;
    const int ox = int(std::lround(out.x)), oy = int(std::lround(out.y));
    const int ix = int(std::lround(in.x)), iy = int(std::lround(in.y));
    if (std::min({ox, oy, ix, iy}) < 0 || std::max(ox, ix) >= bgr.cols || std::max(oy, iy) >= bgr.rows)
        return false;
    const cv::Vec3b a = bgr.at<cv::Vec3b>(oy, ox), b = bgr.at<cv::Vec3b>(iy, ix);
    int strongest = 0;
    for (int c = 0; c < 3; ++c) {
        const int d = int(a[c]) - int(b[c]);
        if (std::abs(d) > std::abs(strongest))
            strongest = d;
    }
    return std::abs(strongest) >= stepLevels && (strongest > 0) == outBrighter;
}

// How the picture supports the side a → b, whose outside lies towards `outward` (unit).
Side sideSupportOf(const Gradients& g, const cv::Point2d& a, const cv::Point2d& b, const cv::Point2d& outward,
                   double from = cornerShare, double to = 1 - cornerShare)
{
    Side side;
    const double length = distance(a, b) * (to - from);
    const int samples = std::clamp(int(length / 2), 10, 160);
    const double across = std::cos(30 * std::numbers::pi / 180);
    int inside = 0, hits = 0, brighterOut = 0;
    for (int s = 0; s < samples; ++s) {
        const double t = from + (to - from) * (s + 0.5) / samples;
        const cv::Point2d p = a + (b - a) * t;
        if (p.x < 0 || p.y < 0 || p.x > g.magnitude.cols - 1 || p.y > g.magnitude.rows - 1)
            continue;
        ++inside;
        float best = 0;
        bool outBrighter = false;
        cv::Point2f bestPoint;
        for (int o = -2; o <= 2; ++o) {
            const cv::Point2d q = p + outward * o;
            const int x = int(std::lround(q.x)), y = int(std::lround(q.y));
            if (x < 0 || y < 0 || x >= g.magnitude.cols || y >= g.magnitude.rows)
                continue;
            const float m = g.magnitude.at<float>(y, x);
            if (m < edgeStrength || m <= best)
                continue;
            const double along = (g.gx.at<float>(y, x) * outward.x + g.gy.at<float>(y, x) * outward.y) / m;
            if (std::abs(along) < across || !step(g.bgr, q, outward, along > 0))
                continue;
            best = m;
            outBrighter = along > 0;
            bestPoint = cv::Point2f(float(q.x), float(q.y));
        }
        if (best > 0) {
            ++hits;
            brighterOut += outBrighter ? 1 : 0;
            side.points.push_back(bestPoint);
        }
    }
    // A card lies wholly within the picture; what lies beyond its corners may not.
    if (inside < samples && from >= 0 && to <= 1)
        return side;
    side.share = inside > 0 ? double(hits) / inside : 0;
    side.polarity = hits > 0 ? double(std::max(brighterOut, hits - brighterOut)) / hits : 0;
    return side;
}

struct Scored {
    std::array<Side, 4> sides;
    bool accepted = false;
    double support = 0;
};

// The deviation of grey levels in the strip inside the side a → b (`inward` unit, `height` the
// card's shorter side).
double marginDeviation(const cv::Mat& bgr, const cv::Point2d& a, const cv::Point2d& b, const cv::Point2d& inward,
                       double height)
{
    double sum = 0, squares = 0;
    int n = 0;
    for (const double depth : {0.02, 0.035, 0.05}) {
        for (int s = 0; s < 24; ++s) {
            const cv::Point2d p = a + (b - a) * (0.15 + 0.7 * (s + 0.5) / 24) + inward * (depth * height);
            const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
            if (x < 0 || y < 0 || x >= bgr.cols || y >= bgr.rows)
                return 255;
            const cv::Vec3b v = bgr.at<cv::Vec3b>(y, x);
            const double level = (double(v[0]) + v[1] + v[2]) / 3;
            sum += level;
            squares += level * level;
            ++n;
        }
    }
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

Scored score(const Gradients& g, const std::array<cv::Point2f, 4>& c)
{
    Scored result;
    cv::Point2d centre(0, 0);
    for (const cv::Point2f& p : c)
        centre += cv::Point2d(p) * 0.25;
    double total = 0;
    bool accepted = true;
    int continued = 0;
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2d a(c[i]), b(c[(i + 1) % 4]);
        const cv::Point2d along = (b - a) / std::max(1e-9, distance(a, b));
        cv::Point2d outward(-along.y, along.x);
        if (outward.dot((a + b) * 0.5 - centre) < 0)
            outward = -outward;
        result.sides[i] = sideSupportOf(g, a, b, outward);
        total += result.sides[i].share;
        // A card's side ends at its corners: a line running on past them, as straight and as
        // clear, is a pattern's or a building's.
        for (const auto& [from, to] : {std::pair(-0.3, -0.05), std::pair(1.05, 1.3)})
            continued += sideSupportOf(g, a, b, outward, from, to).share >= continuedSupport ? 1 : 0;
        accepted = accepted && result.sides[i].share >= sideSupport && result.sides[i].polarity >= sidePolarity;
    }
    result.support = total / 4;
    result.accepted = accepted && result.support >= meanSupport && continued <= mostContinued;
    if (!result.accepted)
        return result;
    const double height =
        std::min(distance(c[0], c[1]) + distance(c[3], c[2]), distance(c[0], c[3]) + distance(c[1], c[2])) / 2;
    int plain = 0;
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2d a(c[i]), b(c[(i + 1) % 4]);
        const cv::Point2d along = (b - a) / std::max(1e-9, distance(a, b));
        cv::Point2d inward(-along.y, along.x);
        if (inward.dot(centre - (a + b) * 0.5) < 0)
            inward = -inward;
        plain += marginDeviation(g.bgr, a, b, inward, height) <= plainMargin ? 1 : 0;
    }
    result.accepted = plain >= 3;
    return result;
}

// The quadrilateral's shape against the request: its corners in order, convex, each within
// squareTolerance of a right angle, its longer side long enough, its proportions near the card's.
bool cardShaped(const std::array<cv::Point2f, 4>& c, const CardOutlineDetector::Request& request, double minimumLonger,
                double* aspectError)
{
    const std::vector<cv::Point2f> polygon(c.begin(), c.end());
    if (!cv::isContourConvex(polygon))
        return false;
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2d a = cv::Point2d(c[(i + 3) % 4]) - cv::Point2d(c[i]);
        const cv::Point2d b = cv::Point2d(c[(i + 1) % 4]) - cv::Point2d(c[i]);
        const double cosine = a.dot(b) / std::max(1e-9, std::hypot(a.x, a.y) * std::hypot(b.x, b.y));
        if (std::abs(cosine) > std::sin(squareTolerance * std::numbers::pi / 180))
            return false;
    }
    const double w = (distance(c[0], c[1]) + distance(c[3], c[2])) / 2;
    const double h = (distance(c[0], c[3]) + distance(c[1], c[2])) / 2;
    const double longer = std::max(w, h), shorter = std::min(w, h);
    if (longer < minimumLonger || !(shorter > 0))
        return false;
    const double error = std::abs(std::log(longer / shorter / request.aspect));
    if (error > std::log(request.aspectTolerance))
        return false;
    *aspectError = error;
    return true;
}

// The sides fitted anew to the edge points that support them.
std::optional<std::array<cv::Point2f, 4>> refined(const Scored& scored)
{
    std::array<cv::Vec4f, 4> lines;
    for (size_t i = 0; i < 4; ++i) {
        if (scored.sides[i].points.size() < 6)
            return std::nullopt;
        cv::fitLine(scored.sides[i].points, lines[i], cv::DIST_HUBER, 0, 0.01, 0.01);
    }
    std::array<cv::Point2f, 4> corners;
    for (size_t i = 0; i < 4; ++i) {
        // Corner i + 1 is where side i meets side i + 1.
        const cv::Vec4f& a = lines[i];
        const cv::Vec4f& b = lines[(i + 1) % 4];
        const std::optional<cv::Point2d> corner = meet({a[2], a[3]}, {a[0], a[1]}, {b[2], b[3]}, {b[0], b[1]});
        if (!corner)
            return std::nullopt;
        corners[(i + 1) % 4] = cv::Point2f(*corner);
    }
    return corners;
}

std::vector<Candidate> candidates(const cv::Mat& bgr, const Gradients& g, const Request& request)
{
    const double shorterSide = std::min(bgr.cols, bgr.rows);
    const double minimumLonger = std::max(8.0, request.minimumSize * shorterSide);
    const double minimumShorter = minimumLonger / (request.aspect * request.aspectTolerance);
    const double maximumLonger = std::max(bgr.cols, bgr.rows);
    const std::vector<Line> lines = proposedLines(bgr, std::max(10.0, 0.3 * minimumShorter));

    struct Pair {
        size_t a, b;
        double gap;   // between the two lines
        double angle; // their mean direction
    };
    std::vector<Pair> pairs;
    const double parallel = parallelTolerance * std::numbers::pi / 180;
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t j = i + 1; j < lines.size(); ++j) {
            const Line &a = lines[i], &b = lines[j];
            const double turn = std::remainder(b.angle - a.angle, std::numbers::pi);
            if (std::abs(turn) > parallel)
                continue;
            const cv::Point2d normal(-a.direction.y, a.direction.x);
            const double gap = std::abs(((b.from + b.to) * 0.5 - (a.from + a.to) * 0.5).dot(normal));
            if (gap < 0.8 * minimumShorter || gap > maximumLonger)
                continue;
            // Opposite sides of one card face each other: their segments overlap along the sides, or
            // nearly (one may be broken where something lies over it).
            const double a0 = 0, a1 = a.length;
            const double b0 = (b.from - a.from).dot(a.direction), b1 = (b.to - a.from).dot(a.direction);
            const double overlap = std::min(a1, std::max(b0, b1)) - std::max(a0, std::min(b0, b1));
            if (overlap < -0.5 * gap)
                continue;
            pairs.push_back({i, j, gap, a.angle + turn / 2});
        }
    }

    std::vector<Candidate> found;
    const double low = std::sin((90 - squareTolerance) * std::numbers::pi / 180);
    for (size_t p = 0; p < pairs.size(); ++p) {
        for (size_t q = p + 1; q < pairs.size(); ++q) {
            const Pair &P = pairs[p], &Q = pairs[q];
            if (std::abs(std::sin(P.angle - Q.angle)) < low)
                continue;
            const double ratio = std::max(P.gap, Q.gap) / std::min(P.gap, Q.gap);
            if (ratio > request.aspect * request.aspectTolerance * 1.1
                || ratio < request.aspect / request.aspectTolerance / 1.1)
                continue;
            if (P.a == Q.a || P.a == Q.b || P.b == Q.a || P.b == Q.b)
                continue;
            const Line* around[4] = {&lines[P.a], &lines[Q.a], &lines[P.b], &lines[Q.b]};
            std::array<cv::Point2f, 4> corners;
            bool ok = true;
            for (size_t k = 0; k < 4 && ok; ++k) {
                const Line& a = *around[k];
                const Line& b = *around[(k + 1) % 4];
                const std::optional<cv::Point2d> corner = meet(a.from, a.direction, b.from, b.direction);
                ok = corner.has_value();
                if (ok)
                    corners[k] = cv::Point2f(*corner);
            }
            if (!ok)
                continue;
            // Each proposing segment lies on its side, not beyond the corners.
            for (size_t k = 0; k < 4 && ok; ++k) {
                const Line& line = *around[k];
                const cv::Point2d start(corners[(k + 3) % 4]), end(corners[k]);
                const double span = distance(start, end);
                const double t = ((line.from + line.to) * 0.5 - start).dot((end - start) / std::max(span, 1e-9));
                ok = t > -0.1 * span && t < 1.1 * span && line.length < 1.2 * span;
            }
            if (!ok)
                continue;
            const std::array<cv::Point2f, 4> named = VisionAnalysis::namedCorners(corners);
            double aspectError = 0;
            if (!cardShaped(named, request, minimumLonger, &aspectError))
                continue;
            const Scored scored = score(g, named);
            if (!scored.accepted)
                continue;
            Candidate candidate{named, scored.support, 0};
            if (const std::optional<std::array<cv::Point2f, 4>> better = refined(scored)) {
                const std::array<cv::Point2f, 4> betterNamed = VisionAnalysis::namedCorners(*better);
                double betterError = 0;
                if (cardShaped(betterNamed, request, minimumLonger, &betterError)) {
                    const Scored again = score(g, betterNamed);
                    if (again.accepted && again.support >= scored.support - 0.02) {
                        candidate = {betterNamed, again.support, 0};
                        aspectError = betterError;
                    }
                }
            }
            candidate.score = candidate.support - 2 * aspectError;
            found.push_back(candidate);
        }
    }
    return found;
}

} // namespace

QList<RectangleObservation> detect(const QImage& image, const Request& request)
{
    if (image.isNull())
        return {};
    try {
        QImage rgb = ImageFileWriter::flattenedOnWhite(image).convertToFormat(QImage::Format_RGB32);
        const int longest = std::max(rgb.width(), rgb.height());
        if (longest > analysedSide)
            rgb = rgb.scaled(rgb.size() * (double(analysedSide) / longest), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
        if (rgb.width() < 16 || rgb.height() < 16)
            return {};
        const cv::Mat view(rgb.height(), rgb.width(), CV_8UC4, const_cast<uchar*>(rgb.constBits()),
                           size_t(rgb.bytesPerLine()));
        cv::Mat bgr;
        cv::cvtColor(view, bgr, cv::COLOR_BGRA2BGR);
        cv::GaussianBlur(bgr, bgr, cv::Size(5, 5), 0);
        const Gradients g = colourGradients(bgr);
        std::vector<Candidate> found = candidates(bgr, g, request);
        std::stable_sort(found.begin(), found.end(),
                         [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
        const double duplicate = 0.03 * std::min(bgr.cols, bgr.rows);
        std::vector<Candidate> kept;
        for (const Candidate& candidate : found) {
            const bool same = std::any_of(kept.cbegin(), kept.cend(), [&](const Candidate& k) {
                for (size_t i = 0; i < 4; ++i) {
                    if (distance(k.corners[i], candidate.corners[i]) > duplicate)
                        return false;
                }
                return true;
            });
            if (same)
                continue;
            kept.push_back(candidate);
            if (int(kept.size()) >= std::max(1, request.maximumObservations))
                break;
        }
        QList<RectangleObservation> results;
        for (const Candidate& candidate : kept)
            results.append(VisionAnalysis::observation(candidate.corners, bgr.size(), candidate.support));
        return results;
    } catch (const cv::Exception& error) {
        qWarning() << "Card outline detection failed:" << error.what();
        return {};
    }
}

} // namespace CardOutlineDetector
