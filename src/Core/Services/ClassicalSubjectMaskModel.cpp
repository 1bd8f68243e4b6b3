#include "Core/Services/ClassicalSubjectMaskModel.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Pictures narrower than this (on the working copy) hold no subject worth lifting out.
constexpr int kSmallestSide = 16;
// The colour grid the border's colours are kept on, in Lab units per cell, and the share of a
// side's pixels a cell needs to count as one of that side's colours (fewer are noise).
constexpr double kColourCell = 5.0;
constexpr double kSideColourShare = 0.002;
// The Lab distance from the border's colours from which a colour is foreign to the background,
// and the one at which it counts as fully distinct.
constexpr double kForeignColour = 14.0;
constexpr double kDistinctColour = 40.0;
// Colours this far (share) of the way to the most distinct in the picture, those of its
// brightest share of pixels, are foreign too.
constexpr double kMostDistinctShare = 0.01;
constexpr double kCoreShare = 0.75;
// A picture whose colours lie nowhere further than this (on 0…1 of kDistinctColour) from the
// border's holds nothing that stands out.
constexpr double kFlatColourSpread = 0.45;
// Regions of foreign colour smaller than this share of the picture are specks, and a region whose
// weight (area times distinctness, less off centre) is under this share of the heaviest one's is
// clutter behind the subject rather than a second subject.
constexpr double kSmallestRegion = 0.004;
constexpr double kLesserRegion = 0.3;
// Foreign pieces this close (share of the shorter side) are one region, and a region whose
// outline's mean gradient is under this multiple of the picture's mean is not sharp.
constexpr double kGroupReach = 0.025;
constexpr double kSharpOutline = 3.0;
constexpr double kSharpPiece = 1.5;
// The sure core of a region lies this far (share of the shorter side) inside its outline, and
// what is probably subject reaches this far outside it.
constexpr double kCoreDepth = 0.015;
// The longest side of the copy heads and bodies are looked for on.
constexpr int kCascadeSide = 640;
// How far (share of the shorter side) GrabCut may grow the subject past its hints.
constexpr double kGrowth = 0.05;
// Background around the hints that GrabCut learns from, as a share of the shorter side.
constexpr double kGrabCutMargin = 0.12;
// GrabCut rounds stop early once a round changes fewer than this share of the settled area.
constexpr double kSettled = 0.002;
// The border band, as a share of the shorter side.
constexpr double kBorderBand = 0.03;
// Holes in a subject smaller than this share of the picture are part of it.
constexpr double kSmallestKeptHole = 0.01;
constexpr double kSmallestKeptHoleOfSubject = 0.25;
// Gaps in a mask narrower than about twice this share of the shorter side are closed.
constexpr double kClosedGap = 0.015;
// Dark pixels (brightness up to this, of 255) this close to a mask (share of the shorter side)
// are its outline.
constexpr int kDarkLevel = 30;
constexpr double kDarkLine = 0.01;
// A region whose mean distinctness is under this share of the most distinct region's is
// background.
constexpr double kLesserSaliency = 0.5;
// A region under this share of the largest one's area must be nearly as distinct as the most
// distinct region (this share of it) to stay.
constexpr double kLesserArea = 0.25;
constexpr double kSmallButSalient = 0.8;
// The box GrabCut starts from: this much room (share of the shorter side) round what the seeds
// found, this many rounds, and while the cut still touches this share of the box's inner sides,
// a few times a box grown round the cut by a wider room.
constexpr double kBoxRoom = 0.04;
constexpr int kBoxRounds = 5;
constexpr double kMostContact = 0.05;
constexpr int kBoxGrowths = 3;
constexpr double kGrownRoom = 0.08;
// A trusted cut, measured on a wide set of real subjects over packaged photographs: the least
// distance (Bhattacharyya, 0…1) between the colours inside it and those in a band around it (a
// cut that kept a stretch of background, or left part of the subject, shares colours with its
// surround); the most of the top, left and right edges it covers (backgrounds lie there, subjects
// seldom reach them). Besides, it no longer touches its box (kMostContact).
constexpr double kDistinctFromSurround = 0.86;
constexpr double kMostOfSides = 0.1;
// The most mean distinctness (0…1) just outside a trusted mask: a mask whose surround stands out
// as much as it does took only part of the subject (the bright leaves of a plant, the page of an
// icon round its picture). A mask whose colours share almost nothing with its surround's (this
// Bhattacharyya distance) left no part of the subject there: its surround may stand out more.
constexpr double kQuietSurround = 0.25;
constexpr double kDisjointColours = 0.98;
constexpr double kSalientSurround = 0.4;
// The seeds' own cut is written where the box's is not trusted only if it passes these checks:
// colours far (Bhattacharyya) from those around it; an outline on edges of the picture (mean
// gradient over the picture's mean, and the share of it on a clear edge); off the top and sides;
// a surround quieter than itself as above; overlapping (IoU) the foreign region it grew from
// closely (one that drifted onto the background shares less with it); more distinct (mean, 0…1)
// than the rest; its centre low enough (share of the height) not to be sky.
constexpr double kSeedDistinct = 0.78;
constexpr double kSeedOutline = 3.2;
constexpr double kSeedEdgeCover = 0.88;
constexpr double kSeedAgreement = 0.8;
constexpr double kSeedContrast = 0.35;
constexpr double kSeedLowestCentre = 0.42;
// A clear edge of the picture: a gradient this many times the picture's mean.
constexpr double kEdgeLevel = 1.5;
// Mask values this close to 0 or 1 after the edge filter become exactly 0 or 1.
constexpr float kSnap = 0.04f;
// The side of the tiles the edge filter works in on the full picture.
constexpr int kFilterTile = 256;

// The picture as 8-bit BGRA rows that OpenCV can read in place (Qt's 32-bit formats are
// B, G, R, A in memory on little-endian machines).
QImage asBgra(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return image.convertToFormat(QImage::Format_ARGB32);
    }
}

cv::Mat wrap(const QImage& bgra)
{
    return cv::Mat(bgra.height(), bgra.width(), CV_8UC4, const_cast<uchar*>(bgra.constBits()),
                   size_t(bgra.bytesPerLine()));
}

cv::Rect toPixels(const QRectF& box, const cv::Size& size)
{
    const cv::Rect rect(int(std::floor(box.x() * size.width)), int(std::floor(box.y() * size.height)),
                        int(std::ceil(box.width() * size.width)), int(std::ceil(box.height() * size.height)));
    return rect & cv::Rect(0, 0, size.width, size.height);
}

// Fills the holes of a binary region (what the border cannot reach through the background).
cv::Mat filledHoles(const cv::Mat& region)
{
    cv::Mat padded;
    cv::copyMakeBorder(region, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0);
    cv::Mat outside = padded.clone();
    cv::floodFill(outside, cv::Point(0, 0), 255);
    cv::Mat holes;
    cv::bitwise_not(outside, holes);
    cv::Mat filled = padded | holes;
    return filled(cv::Rect(1, 1, region.cols, region.rows)).clone();
}

// Fills the holes of a subject smaller than `largest` pixels: a small part of a subject in the
// background's colour (a white eye, a pale button) is taken for background by its colour alone,
// while the background seen through a subject (between an arm and a body) is mostly larger.
void fillSmallHoles(cv::Mat& subject, double largest)
{
    cv::Mat holes;
    cv::bitwise_xor(filledHoles(subject), subject, holes);
    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centroids;
    const int count = cv::connectedComponentsWithStats(holes, labels, stats, centroids, 4, CV_32S);
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        uchar* out = subject.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x)
            if (label[x] > 0 && label[x] < count && stats.at<int>(label[x], cv::CC_STAT_AREA) < largest)
                out[x] = 255;
    }
}

// The colour-guided filter of He, Sun and Tang: `source` (one float channel) smoothed wherever
// the 8-bit three-channel `guide` is even and kept sharp along the guide's edges. Written here on
// box filters rather than taken from OpenCV's ximgproc module, whose dependencies (GDAL and some
// fifty further libraries) every start of the program would otherwise load.
cv::Mat guidedFilter(const cv::Mat& guide, const cv::Mat& source, int radius, double eps)
{
    const cv::Size window(2 * radius + 1, 2 * radius + 1);
    const auto mean = [&window](const cv::Mat& values) {
        cv::Mat out;
        cv::boxFilter(values, out, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
        return out;
    };
    cv::Mat guideValues;
    guide.convertTo(guideValues, CV_32F);
    cv::Mat channel[3];
    cv::split(guideValues, channel);
    const cv::Mat meanSource = mean(source);
    cv::Mat meanGuide[3];
    cv::Mat covariance[3];
    for (int c = 0; c < 3; ++c) {
        meanGuide[c] = mean(channel[c]);
        covariance[c] = mean(channel[c].mul(source)) - meanGuide[c].mul(meanSource);
    }
    // The guide's 3x3 covariance per pixel, eps on the diagonal, inverted through its adjugate.
    const auto variance = [&](int a, int b, double add) {
        return cv::Mat(mean(channel[a].mul(channel[b])) - meanGuide[a].mul(meanGuide[b]) + add);
    };
    const cv::Mat rr = variance(0, 0, eps), rg = variance(0, 1, 0), rb = variance(0, 2, 0);
    const cv::Mat gg = variance(1, 1, eps), gb = variance(1, 2, 0), bb = variance(2, 2, eps);
    const cv::Mat adjRR = gg.mul(bb) - gb.mul(gb), adjRG = gb.mul(rb) - rg.mul(bb), adjRB = rg.mul(gb) - gg.mul(rb);
    const cv::Mat adjGG = rr.mul(bb) - rb.mul(rb), adjGB = rb.mul(rg) - rr.mul(gb), adjBB = rr.mul(gg) - rg.mul(rg);
    const cv::Mat determinant = rr.mul(adjRR) + rg.mul(adjRG) + rb.mul(adjRB);
    cv::Mat slope[3];
    slope[0] = (adjRR.mul(covariance[0]) + adjRG.mul(covariance[1]) + adjRB.mul(covariance[2])) / determinant;
    slope[1] = (adjRG.mul(covariance[0]) + adjGG.mul(covariance[1]) + adjGB.mul(covariance[2])) / determinant;
    slope[2] = (adjRB.mul(covariance[0]) + adjGB.mul(covariance[1]) + adjBB.mul(covariance[2])) / determinant;
    cv::Mat offset = meanSource - slope[0].mul(meanGuide[0]) - slope[1].mul(meanGuide[1]) - slope[2].mul(meanGuide[2]);
    cv::Mat filtered = mean(offset);
    for (int c = 0; c < 3; ++c)
        filtered += mean(slope[c]).mul(channel[c]);
    return filtered;
}

// Softens the upsampled mask along its edges with a guided filter on the full picture, tile by
// tile with enough overlap that every pixel sees the same neighbourhood as in one pass; tiles
// without an edge are left as they are. Tiles read `coarse` and write `refined`, so a huge
// photo never needs floating-point copies of its whole frame.
void refineEdges(const cv::Mat& bgra, const cv::Mat& coarse, cv::Mat& refined)
{
    const int longSide = std::max(coarse.cols, coarse.rows);
    const int radius = std::clamp(longSide / 400, 2, 24);
    const double eps = 0.02 * 0.02 * 255.0 * 255.0;
    const int overlap = 2 * radius + 2;
    const cv::Rect whole(0, 0, coarse.cols, coarse.rows);
    coarse.copyTo(refined);
    for (int top = 0; top < coarse.rows; top += kFilterTile) {
        for (int left = 0; left < coarse.cols; left += kFilterTile) {
            const cv::Rect tile = cv::Rect(left, top, kFilterTile, kFilterTile) & whole;
            const cv::Rect padded =
                cv::Rect(tile.x - overlap, tile.y - overlap, tile.width + 2 * overlap, tile.height + 2 * overlap)
                & whole;
            double lowest = 0;
            double highest = 0;
            cv::minMaxLoc(coarse(padded), &lowest, &highest);
            if (lowest == highest)
                continue;
            cv::Mat guide;
            cv::cvtColor(bgra(padded), guide, cv::COLOR_BGRA2BGR);
            cv::Mat source;
            coarse(padded).convertTo(source, CV_32F, 1.0 / 255.0);
            cv::Mat filtered = guidedFilter(guide, source, radius, eps);
            cv::Mat inner = filtered(cv::Rect(tile.x - padded.x, tile.y - padded.y, tile.width, tile.height));
            inner.setTo(1.0f, inner >= 1.0f - kSnap);
            inner.setTo(0.0f, inner <= kSnap);
            inner.convertTo(refined(tile), CV_8U, 255.0);
        }
    }
}

// How far each pixel's colour lies from the background's, in Lab units, at the working size.
// The border of a photo is mostly background, so each side's colours are gathered on a grid; a
// colour's distance from a side is the distance to the nearest colour seen along it, and its
// distance from the background is the one from the second nearest side: a colour two sides show
// is background, while a subject that reaches into one side (a plant standing on the foot of
// the picture) makes that side's colours its own without making them background.
cv::Mat borderDistance(const cv::Mat& lab, int band)
{
    const int cellsL = int(std::ceil(100.0 / kColourCell)) + 1;
    const int cellsAB = int(std::ceil(256.0 / kColourCell)) + 1;
    const auto cellOf = [&](const cv::Vec3f& c) {
        const int l = std::clamp(int(std::lround(c[0] / kColourCell)), 0, cellsL - 1);
        const int a = std::clamp(int(std::lround((c[1] + 128.0) / kColourCell)), 0, cellsAB - 1);
        const int b = std::clamp(int(std::lround((c[2] + 128.0) / kColourCell)), 0, cellsAB - 1);
        return (l * cellsAB + a) * cellsAB + b;
    };
    const int cellCount = cellsL * cellsAB * cellsAB;
    cv::Mat cells(lab.size(), CV_32S);
    for (int y = 0; y < lab.rows; ++y) {
        const auto* in = lab.ptr<cv::Vec3f>(y);
        int* out = cells.ptr<int>(y);
        for (int x = 0; x < lab.cols; ++x)
            out[x] = cellOf(in[x]);
    }
    struct Point3 {
        int l, a, b;
    };
    const auto pointOf = [&](int cell) {
        return Point3{cell / (cellsAB * cellsAB), (cell / cellsAB) % cellsAB, cell % cellsAB};
    };
    const cv::Rect sides[] = {cv::Rect(0, 0, lab.cols, band), cv::Rect(0, lab.rows - band, lab.cols, band),
                              cv::Rect(0, 0, band, lab.rows), cv::Rect(lab.cols - band, 0, band, lab.rows)};
    std::vector<std::vector<Point3>> sideColours;
    std::vector<int> counts(size_t(cellCount), 0);
    for (const cv::Rect& side : sides) {
        std::fill(counts.begin(), counts.end(), 0);
        for (int y = side.y; y < side.br().y; ++y)
            for (int x = side.x; x < side.br().x; ++x)
                ++counts[size_t(cells.at<int>(y, x))];
        const int least = std::max(2, int(std::lround(kSideColourShare * side.area())));
        std::vector<Point3> colours;
        for (int cell = 0; cell < cellCount; ++cell)
            if (counts[size_t(cell)] >= least)
                colours.push_back(pointOf(cell));
        sideColours.push_back(std::move(colours));
    }
    // Each colour the picture holds is measured once.
    std::vector<float> distance(size_t(cellCount), -1.0f);
    cv::Mat out(lab.size(), CV_32F);
    for (int y = 0; y < lab.rows; ++y) {
        const int* cell = cells.ptr<int>(y);
        float* d = out.ptr<float>(y);
        for (int x = 0; x < lab.cols; ++x) {
            float& known = distance[size_t(cell[x])];
            if (known < 0) {
                const Point3 p = pointOf(cell[x]);
                float nearest[4];
                for (size_t s = 0; s < 4; ++s) {
                    int best = std::numeric_limits<int>::max();
                    for (const Point3& q : sideColours[s]) {
                        const int dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
                        best = std::min(best, dl * dl + da * da + db * db);
                    }
                    nearest[s] = best == std::numeric_limits<int>::max() ? float(kDistinctColour * 4)
                                                                         : float(std::sqrt(double(best)) * kColourCell);
                }
                std::sort(std::begin(nearest), std::end(nearest));
                known = nearest[1];
            }
            d[x] = known;
        }
    }
    cv::GaussianBlur(out, out, cv::Size(), 1.0);
    return out;
}

// The gradient magnitude of the picture's brightness (Sobel).
cv::Mat gradientMagnitude(const cv::Mat& bgr)
{
    cv::Mat gray, dx, dy, magnitude;
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    cv::Sobel(gray, dx, CV_32F, 1, 0);
    cv::Sobel(gray, dy, CV_32F, 0, 1);
    cv::magnitude(dx, dy, magnitude);
    return magnitude;
}

// The mean gradient along the outline of each labelled region, as a multiple of `meanGradient`.
std::vector<double> outlineSharpness(const cv::Mat& labels, int count, const cv::Mat& magnitude, double meanGradient)
{
    std::vector<double> edge(size_t(count), 0.0);
    std::vector<double> outline(size_t(count), 0.0);
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        const float* g = magnitude.ptr<float>(y);
        for (int x = 0; x < labels.cols; ++x) {
            const int l = label[x];
            if (l == 0)
                continue;
            const bool onOutline = x == 0 || y == 0 || x + 1 == labels.cols || y + 1 == labels.rows || label[x - 1] != l
                                   || label[x + 1] != l || labels.ptr<int>(y - 1)[x] != l
                                   || labels.ptr<int>(y + 1)[x] != l;
            if (onOutline) {
                edge[size_t(l)] += g[x];
                outline[size_t(l)] += 1;
            }
        }
    }
    for (int i = 0; i < count; ++i)
        edge[size_t(i)] = edge[size_t(i)] / std::max(1.0, outline[size_t(i)]) / meanGradient;
    return edge;
}

// The model's own measures of how sure a mask is.
struct MaskMeasures {
    double share = 0;         // of the picture
    double sides = 0;         // share of the top, left and right edges inside the mask
    double innerSaliency = 0; // mean saliency (0…1) inside the mask
    double outerSaliency = 0; // and outside it
    double agreement = 0;     // IoU of the mask with the salient region
    double colourOverlap = 0; // Bhattacharyya distance of the colours inside and around the mask
    double edgeStrength = 0;  // mean gradient along the mask's outline over the picture's mean
    double ringSaliency = 0;  // mean saliency (0…1) in a narrow ring just outside the mask
    double edgeCover = 0;     // share of the outline on a clear edge of the picture
    double height = 0;        // of the mask's centre, 0 at the top of the picture, 1 at its foot
};

MaskMeasures measure(const cv::Mat& working, const cv::Mat& saliency8, const cv::Mat& salient, const cv::Mat& subject)
{
    MaskMeasures m;
    const double total = double(subject.total());
    const int inside = cv::countNonZero(subject);
    m.share = inside / total;
    const auto covered = [&subject](const cv::Rect& line) {
        return double(cv::countNonZero(subject(line))) / line.area();
    };
    m.sides = (covered(cv::Rect(0, 0, subject.cols, 1)) * subject.cols
               + covered(cv::Rect(0, 0, 1, subject.rows)) * subject.rows
               + covered(cv::Rect(subject.cols - 1, 0, 1, subject.rows)) * subject.rows)
              / (subject.cols + 2.0 * subject.rows);
    cv::Mat outside;
    cv::bitwise_not(subject, outside);
    m.innerSaliency = cv::mean(saliency8, subject)[0] / 255.0;
    m.outerSaliency = cv::mean(saliency8, outside)[0] / 255.0;
    const int both = cv::countNonZero(subject & salient);
    const int either = cv::countNonZero(subject | salient);
    m.agreement = either == 0 ? 0 : double(both) / either;
    // Colours inside the mask and in a band around it.
    const int reach = std::max(2, int(std::lround(0.05 * std::min(subject.cols, subject.rows))));
    cv::Mat grown;
    cv::dilate(subject, grown, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1)));
    cv::Mat band = grown & outside;
    {
        const int near = std::max(2, int(std::lround(0.02 * std::min(subject.cols, subject.rows))));
        cv::Mat ring;
        cv::dilate(subject, ring, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * near + 1, 2 * near + 1)));
        ring &= outside;
        m.ringSaliency = cv::countNonZero(ring) > 0 ? cv::mean(saliency8, ring)[0] / 255.0 : 0;
    }
    if (cv::countNonZero(band) > 0 && inside > 0) {
        cv::Mat lab;
        cv::cvtColor(working, lab, cv::COLOR_BGR2Lab);
        const int channels[] = {0, 1, 2};
        const int bins[] = {8, 12, 12};
        const float range[] = {0, 256};
        const float* ranges[] = {range, range, range};
        cv::Mat inner;
        cv::Mat outer;
        cv::calcHist(&lab, 1, channels, subject, inner, 3, bins, ranges);
        cv::calcHist(&lab, 1, channels, band, outer, 3, bins, ranges);
        m.colourOverlap = cv::compareHist(inner, outer, cv::HISTCMP_BHATTACHARYYA);
    }
    cv::Mat gray;
    cv::cvtColor(working, gray, cv::COLOR_BGR2GRAY);
    cv::Mat dx;
    cv::Mat dy;
    cv::Sobel(gray, dx, CV_32F, 1, 0);
    cv::Sobel(gray, dy, CV_32F, 0, 1);
    cv::Mat magnitude;
    cv::magnitude(dx, dy, magnitude);
    cv::Mat outline;
    cv::morphologyEx(subject, outline, cv::MORPH_GRADIENT, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    const double meanAll = cv::mean(magnitude)[0];
    m.edgeStrength = meanAll > 0 && cv::countNonZero(outline) > 0 ? cv::mean(magnitude, outline)[0] / meanAll : 0;
    {
        cv::Mat nearby;
        cv::dilate(magnitude, nearby, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
        const int onOutline = cv::countNonZero(outline);
        m.edgeCover =
            onOutline > 0 ? double(cv::countNonZero(outline & (nearby >= kEdgeLevel * meanAll))) / onOutline : 0;
    }
    {
        cv::Moments moments = cv::moments(subject, true);
        m.height = moments.m00 > 0 ? moments.m01 / moments.m00 / subject.rows : 0;
    }
    return m;
}

// One measure's score: 0.5 exactly at `least`, rising or falling over `span` to 1 or 0.
double above(double value, double least, double span)
{
    return std::clamp(0.5 + (value - least) / (2.0 * span), 0.0, 1.0);
}

// How sure a cut is, 0…1. A cut that kept a stretch of background, or left part of the subject,
// shows it in these measures: its colours are much like those just around it, its surround stands
// out as much as it does, it still runs into the sides of the box it was cut from (`contact`), or
// it spreads along the top and sides of the picture, where backgrounds lie and subjects seldom
// reach. Each measure scores 0.5 exactly at the least a trusted cut shows and rises or falls over
// the given span; the cut is as sure as its weakest measure.
double confidence(const MaskMeasures& m, double contact)
{
    const double quiet = m.colourOverlap >= kDisjointColours ? kSalientSurround : kQuietSurround;
    return std::min({above(m.colourOverlap, kDistinctFromSurround, 0.1), above(quiet - m.ringSaliency, 0.0, 0.1),
                     above(kMostContact - contact, 0.0, 0.05), above(kMostOfSides - m.sides, 0.0, 0.1)});
}

// How sure the seeds' own cut is: colours apart from its surround's, a quiet surround, off the
// top and sides as above, and its own measures: its outline follows edges, it overlaps the foreign
// region it grew from, stands out from the rest and lies low enough.
double seedCutConfidence(const MaskMeasures& m)
{
    const double quiet = m.colourOverlap >= kDisjointColours ? kSalientSurround : kQuietSurround;
    return std::min({above(m.colourOverlap, kSeedDistinct, 0.1), above(quiet - m.ringSaliency, 0.0, 0.1),
                     above(kMostOfSides - m.sides, 0.0, 0.1), above(m.edgeStrength, kSeedOutline, 2.0),
                     above(m.agreement, kSeedAgreement, 0.1),
                     above(m.innerSaliency - m.outerSaliency, kSeedContrast, 0.2),
                     above(m.edgeCover, kSeedEdgeCover, 0.1), above(m.height, kSeedLowestCentre, 0.1)});
}

// GrabCut started from nothing but a box, as a person would draw one round the subject: all
// outside it surely background. The largest piece stays, with any other at least a quarter its
// size.
cv::Mat boxCut(const cv::Mat& working, const cv::Rect& box, int rounds)
{
    // A box that leaves no background has nothing to tell the subject from.
    if (box.empty() || box.area() >= working.rows * working.cols)
        return cv::Mat(working.size(), CV_8U, cv::Scalar(0));
    cv::Mat settled(working.size(), CV_8U, cv::Scalar(cv::GC_BGD));
    settled(box).setTo(cv::GC_PR_FGD);
    cv::Mat background;
    cv::Mat foreground;
    cv::grabCut(working, settled, box, background, foreground, rounds, cv::GC_INIT_WITH_MASK);
    cv::Mat cut = (settled == cv::GC_FGD) | (settled == cv::GC_PR_FGD);
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(cut, labels, stats, centroids, 8, CV_32S);
    int largest = 0;
    for (int i = 1; i < count; ++i)
        largest = std::max(largest, stats.at<int>(i, cv::CC_STAT_AREA));
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        uchar* out = cut.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x)
            out[x] = label[x] > 0 && stats.at<int>(label[x], cv::CC_STAT_AREA) * 4 >= largest ? 255 : 0;
    }
    return cut;
}

double iouOf(const cv::Mat& a, const cv::Mat& b)
{
    const int either = cv::countNonZero(a | b);
    return either == 0 ? 0 : double(cv::countNonZero(a & b)) / either;
}

// The share of a box's sides (those inside the frame) along which `mask` reaches the box: a cut that
// fills its box to the edges ran past the subject or was given too small a box.
double boxContact(const cv::Mat& mask, const cv::Rect& box)
{
    int sides = 0;
    int touched = 0;
    const auto side = [&](const cv::Rect& line, bool insideFrame) {
        if (!insideFrame)
            return;
        sides += line.area();
        touched += cv::countNonZero(mask(line));
    };
    side(cv::Rect(box.x, box.y, box.width, 1), box.y > 0);
    side(cv::Rect(box.x, box.br().y - 1, box.width, 1), box.br().y < mask.rows);
    side(cv::Rect(box.x, box.y, 1, box.height), box.x > 0);
    side(cv::Rect(box.br().x - 1, box.y, 1, box.height), box.br().x < mask.cols);
    return sides == 0 ? 0 : double(touched) / sides;
}

} // namespace

std::shared_ptr<const SubjectMaskModel> SubjectMaskModel::standard()
{
    static const std::shared_ptr<const SubjectMaskModel> model = std::make_shared<ClassicalSubjectMaskModel>();
    return model;
}

ClassicalSubjectMaskModel::ClassicalSubjectMaskModel(std::shared_ptr<const PhotoFaceDetector> faces)
    : ClassicalSubjectMaskModel(std::move(faces), Options{})
{
}

ClassicalSubjectMaskModel::ClassicalSubjectMaskModel(std::shared_ptr<const PhotoFaceDetector> faces, Options options)
    : m_faces(std::move(faces)), m_options(options)
{
}

std::optional<QImage> ClassicalSubjectMaskModel::subjectMask(const QImage& image) const
{
    Verdict verdict = decide(image, false);
    if (!verdict.trusted)
        return std::nullopt;
    return std::move(verdict.mask);
}

ClassicalSubjectMaskModel::Verdict ClassicalSubjectMaskModel::judge(const QImage& image) const
{
    return decide(image, true);
}

ClassicalSubjectMaskModel::Verdict ClassicalSubjectMaskModel::decide(const QImage& image, bool untrustedToo) const
{
    Verdict verdict;
    if (image.isNull())
        return verdict;
    // k-means in GrabCut draws from the thread's random generator: a fixed start makes the same
    // picture give the same mask whatever ran on the thread before.
    const struct RandomStart {
        cv::RNG saved = cv::theRNG();
        RandomStart() { cv::theRNG() = cv::RNG(0x5eed); }
        ~RandomStart() { cv::theRNG() = saved; }
    } randomStart;
    const QImage picture = asBgra(image);
    const cv::Mat full = wrap(picture);

    const double pixels = double(picture.width()) * picture.height();
    const double scale = std::min(1.0, std::sqrt(m_options.workingPixels / pixels));
    const cv::Size workingSize(std::max(1, int(std::lround(picture.width() * scale))),
                               std::max(1, int(std::lround(picture.height() * scale))));
    if (std::min(workingSize.width, workingSize.height) < kSmallestSide)
        return verdict;
    cv::Mat working;
    {
        cv::Mat reduced;
        cv::resize(full, reduced, workingSize, 0, 0, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
        cv::cvtColor(reduced, working, cv::COLOR_BGRA2BGR);
    }
    const cv::Rect whole(0, 0, working.cols, working.rows);
    const int shortSide = std::min(working.cols, working.rows);
    const int band = std::max(1, int(std::lround(kBorderBand * shortSide)));

    // How far each colour stands from the background's, and the regions of foreign colour.
    cv::Mat distance;
    {
        cv::Mat lab;
        working.convertTo(lab, CV_32FC3, 1.0 / 255.0);
        cv::cvtColor(lab, lab, cv::COLOR_BGR2Lab);
        distance = borderDistance(lab, band);
    }
    double farthest = 0;
    cv::minMaxLoc(distance, nullptr, &farthest);
    if (farthest < kFlatColourSpread * kDistinctColour)
        return verdict;
    cv::Mat distinct8; // 0…255 over 0…kDistinctColour
    distance.convertTo(distinct8, CV_8U, 255.0 / kDistinctColour);
    // Foreign: far from the background's colours, and not far short of the most distinct colours
    // the picture holds, so a distant mountain a subject stands before is not taken with it.
    double mostDistinct = 0;
    {
        const int channels[] = {0};
        const int bins[] = {256};
        const float range[] = {0, 256};
        const float* ranges[] = {range};
        cv::Mat histogram;
        cv::calcHist(&distinct8, 1, channels, cv::Mat(), histogram, 1, bins, ranges);
        double seen = 0;
        for (int v = 255; v >= 0; --v) {
            seen += histogram.at<float>(v);
            if (seen >= kMostDistinctShare * double(distinct8.total())) {
                mostDistinct = v * kDistinctColour / 255.0;
                break;
            }
        }
    }
    const double foreignFrom = std::max(kForeignColour, kCoreShare * mostDistinct);
    cv::Mat foreign = distance >= foreignFrom;
    cv::morphologyEx(foreign, foreign, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));

    // The regions of foreign colour that make the subject. A piece whose outline runs through
    // smooth colour is a blurred shape of the background (a flower out of focus, the shading of a
    // far mountainside), not part of a subject in focus. Sharp pieces close together are one
    // region (a drawing's parts between its dark outlines). The heaviest region (large, distinct,
    // near the centre, its outline on the picture's edges) is the subject, with any other nearly
    // as heavy (a second subject); lighter ones are clutter.
    // Outlines are judged on the strongest gradient a pixel or so around them: a region cut from
    // smoothed distances lies just inside the edge it follows.
    cv::Mat magnitude = gradientMagnitude(working);
    const double meanGradient = std::max(1e-6, cv::mean(magnitude)[0]);
    cv::dilate(magnitude, magnitude, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    // On a busy picture (a chessboard, foliage) the picture's mean gradient is so high that no
    // outline stands out from it: if no sharp piece is left, every piece is judged as it is, and
    // the trust checks further down decide whether what grew from them is a subject.
    const cv::Mat everyPiece = foreign.clone();
    {
        cv::Mat labels;
        const int count = cv::connectedComponents(foreign, labels, 8, CV_32S);
        const std::vector<double> sharpness = outlineSharpness(labels, count, magnitude, meanGradient);
        for (int y = 0; y < labels.rows; ++y) {
            const int* label = labels.ptr<int>(y);
            uchar* out = foreign.ptr<uchar>(y);
            for (int x = 0; x < labels.cols; ++x)
                if (label[x] > 0 && sharpness[size_t(label[x])] < kSharpPiece)
                    out[x] = 0;
        }
    }
    cv::Mat region;
    for (const bool sharpOnly : {true, false}) {
        if (!sharpOnly)
            foreign = everyPiece;
        cv::Mat grouped;
        const int reach = std::max(1, int(std::lround(kGroupReach * shortSide)));
        cv::morphologyEx(foreign, grouped, cv::MORPH_CLOSE,
                         cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1)));
        cv::Mat labels, stats, centroids;
        const int count = cv::connectedComponentsWithStats(grouped, labels, stats, centroids, 8, CV_32S);
        const std::vector<double> sharpness = outlineSharpness(labels, count, magnitude, meanGradient);
        std::vector<double> sum(size_t(count), 0.0);
        std::vector<double> area(size_t(count), 0.0);
        for (int y = 0; y < labels.rows; ++y) {
            const int* label = labels.ptr<int>(y);
            const uchar* isForeign = foreign.ptr<uchar>(y);
            const float* d = distance.ptr<float>(y);
            for (int x = 0; x < labels.cols; ++x)
                if (label[x] > 0 && isForeign[x]) {
                    sum[size_t(label[x])] += std::min(double(d[x]), kDistinctColour) - foreignFrom;
                    area[size_t(label[x])] += 1;
                }
        }
        std::vector<double> weight(size_t(count), 0.0);
        const double smallest = kSmallestRegion * double(whole.area());
        for (int i = 1; i < count; ++i) {
            if (area[size_t(i)] < smallest)
                continue;
            const double offX = std::abs(centroids.at<double>(i, 0) / working.cols - 0.5) * 2.0;
            const double offY = std::abs(centroids.at<double>(i, 1) / working.rows - 0.5) * 2.0;
            weight[size_t(i)] = sum[size_t(i)] * (1.0 - 0.5 * std::max(offX, offY))
                                * (sharpOnly ? std::min(1.0, sharpness[size_t(i)] / kSharpOutline) : 1.0);
        }
        const double heaviest = *std::max_element(weight.begin(), weight.end());
        if (heaviest <= 0) {
            if (sharpOnly)
                continue;
            return verdict;
        }
        std::vector<uchar> keep(size_t(count), 0);
        for (int i = 1; i < count; ++i)
            keep[size_t(i)] = weight[size_t(i)] >= kLesserRegion * heaviest ? 255 : 0;
        region = cv::Mat(working.size(), CV_8U);
        for (int y = 0; y < labels.rows; ++y) {
            const int* label = labels.ptr<int>(y);
            const uchar* isForeign = foreign.ptr<uchar>(y);
            uchar* out = region.ptr<uchar>(y);
            for (int x = 0; x < labels.cols; ++x)
                out[x] = isForeign[x] ? keep[size_t(label[x])] : 0;
        }
        verdict.signs.push_back({QStringLiteral("strict"), sharpOnly ? 1.0 : 0.0});
        break;
    }
    // What is probably subject: the chosen regions with their holes, grown a little.
    cv::Mat seedRegion;
    {
        const int reach = std::max(1, int(std::lround(kCoreDepth * shortSide)));
        cv::dilate(filledHoles(region), seedRegion,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1)));
    }
    // Seeds: the core of each region, well inside its outline.
    cv::Mat seeds;
    {
        const int depth = std::max(1, int(std::lround(kCoreDepth * shortSide)));
        cv::erode(region, seeds, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * depth + 1, 2 * depth + 1)));
        if (cv::countNonZero(seeds) == 0)
            seeds = region.clone();
    }

    // The hints GrabCut starts from: the regions probably subject, their cores surely; the
    // border band surely background where its colour is the background's.
    cv::Mat hints(working.size(), CV_8U, cv::Scalar(cv::GC_PR_BGD));
    hints.setTo(cv::GC_PR_FGD, seedRegion);
    hints.setTo(cv::GC_FGD, seeds);
    // Heads and bodies are looked for on a smaller copy: the cascades' cost grows with the area,
    // and a head too small to find there hardly makes the photo's subject.
    if (m_faces) {
        cv::Mat searched;
        const double searchScale = std::min(1.0, double(kCascadeSide) / std::max(full.cols, full.rows));
        cv::resize(full, searched, cv::Size(), searchScale, searchScale,
                   searchScale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
        cv::cvtColor(searched, searched, cv::COLOR_BGRA2BGR);
        const QImage searchedPicture(searched.data, searched.cols, searched.rows, int(searched.step),
                                     QImage::Format_BGR888);
        for (const QRectF& head : m_faces->headBoxes(searchedPicture)) {
            const cv::Rect box = toPixels(head, working.size());
            if (box.empty())
                continue;
            // The body below a head: three heads wide, down to the picture's foot.
            const cv::Rect body = cv::Rect(box.x - box.width, box.y + box.height, box.width * 3, working.rows) & whole;
            hints(body).setTo(cv::GC_PR_FGD, hints(body) != cv::GC_FGD);
            hints(box).setTo(cv::GC_PR_FGD, hints(box) != cv::GC_FGD);
            const cv::Rect core(box.x + box.width / 4, box.y + box.height / 4, box.width / 2, box.height / 2);
            hints(core).setTo(cv::GC_FGD);
            seeds(core).setTo(255);
        }
        for (const QRectF& upper : m_faces->upperBodyBoxes(searchedPicture)) {
            const cv::Rect box = toPixels(upper, working.size());
            if (box.empty())
                continue;
            hints(box).setTo(cv::GC_PR_FGD, hints(box) != cv::GC_FGD);
            seeds(cv::Rect(box.x + box.width * 3 / 8, box.y + box.height / 3, box.width / 4, box.height / 3))
                .setTo(255);
        }
    }
    {
        cv::Mat background = distance < foreignFrom;
        for (const cv::Rect& edge :
             {cv::Rect(0, 0, working.cols, band), cv::Rect(0, working.rows - band, working.cols, band),
              cv::Rect(0, 0, band, working.rows), cv::Rect(working.cols - band, 0, band, working.rows)})
            hints(edge).setTo(cv::GC_BGD, background(edge) & (hints(edge) != cv::GC_FGD));
    }

    // GrabCut may grow the subject only a little way past its hints: further out, a stretch of
    // background in the subject's colours (a pale mountainside behind a white sign) would join it.
    {
        cv::Mat allowed;
        const int reach = std::max(1, int(std::lround(kGrowth * shortSide)));
        cv::dilate((hints == cv::GC_PR_FGD) | (hints == cv::GC_FGD), allowed,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1)));
        hints.setTo(cv::GC_BGD, allowed == 0);
    }
    const int foregroundHints = cv::countNonZero((hints == cv::GC_PR_FGD) | (hints == cv::GC_FGD));
    if (foregroundHints == 0 || size_t(foregroundHints) == hints.total() || cv::countNonZero(seeds) == 0)
        return verdict;
    // GrabCut settles the region around the hints, with a margin of background to learn from;
    // what lies further out is background already, and the subject cannot grow that far. Rounds
    // stop once one hardly changes the mask.
    cv::Rect area = cv::boundingRect((hints == cv::GC_PR_FGD) | (hints == cv::GC_FGD));
    const int margin = int(std::lround(kGrabCutMargin * shortSide));
    area = cv::Rect(area.x - margin, area.y - margin, area.width + 2 * margin, area.height + 2 * margin) & whole;
    cv::Mat subject(working.size(), CV_8U, cv::Scalar(0));
    {
        cv::Mat settled = hints(area).clone();
        if (cv::countNonZero((settled == cv::GC_BGD) | (settled == cv::GC_PR_BGD)) == 0)
            return verdict; // all hints, no background left to tell the subject from
        cv::Mat background;
        cv::Mat foreground;
        cv::Mat before = (settled == cv::GC_FGD) | (settled == cv::GC_PR_FGD);
        for (int round = 0; round < m_options.grabCutIterations; ++round) {
            cv::grabCut(working(area), settled, cv::Rect(), background, foreground, 1,
                        round == 0 ? cv::GC_INIT_WITH_MASK : cv::GC_EVAL);
            cv::Mat after = (settled == cv::GC_FGD) | (settled == cv::GC_PR_FGD);
            const int changed = cv::countNonZero(after != before);
            before = after;
            if (changed < kSettled * area.area())
                break;
        }
        subject(area).setTo(255, before);
    }

    // Only regions that hold a seed, or foreign colour of the chosen regions (a thin stroke has
    // no core), are subjects; the rest is background GrabCut mistook.
    seeds |= region;
    cv::Mat labels;
    const int count = cv::connectedComponents(subject, labels, 8, CV_32S);
    std::vector<bool> keep(size_t(count), false);
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        const uchar* seed = seeds.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x)
            if (label[x] > 0 && seed[x])
                keep[size_t(label[x])] = true;
    }
    // Of those, only the ones about as distinct as the most distinct: a subject stands out more
    // than the bright window or bottle behind it that also holds a seed.
    {
        std::vector<double> sum(size_t(count), 0.0);
        std::vector<double> area(size_t(count), 0.0);
        for (int y = 0; y < labels.rows; ++y) {
            const int* label = labels.ptr<int>(y);
            const uchar* value = distinct8.ptr<uchar>(y);
            for (int x = 0; x < labels.cols; ++x) {
                sum[size_t(label[x])] += value[x];
                area[size_t(label[x])] += 1;
            }
        }
        // Specks are judged, but never the measure others are judged by.
        const double speck = kSmallestKeptHole * double(labels.total());
        double best = 0;
        for (int i = 1; i < count; ++i)
            if (keep[size_t(i)] && area[size_t(i)] >= speck)
                best = std::max(best, sum[size_t(i)] / area[size_t(i)]);
        double largest = 0;
        for (int i = 1; i < count; ++i)
            if (keep[size_t(i)])
                largest = std::max(largest, area[size_t(i)]);
        for (int i = 1; i < count; ++i) {
            const double ratio = sum[size_t(i)] / area[size_t(i)] / best;
            // A region far smaller than the main one is a second subject only if it stands out
            // about as much.
            if (keep[size_t(i)]
                && (ratio < kLesserSaliency || (area[size_t(i)] < kLesserArea * largest && ratio < kSmallButSalient)))
                keep[size_t(i)] = false;
        }
    }
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        uchar* out = subject.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x)
            out[x] = keep[size_t(label[x])] ? 255 : 0;
    }
    // A dark line drawn round a subject, or the shade right under its edge, is dark in the
    // background too, so GrabCut leaves it out: dark pixels a line's width around the mask join it.
    {
        const int reach = std::max(1, int(std::lround(kDarkLine * shortSide)));
        cv::Mat around;
        cv::dilate(subject, around,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1)));
        cv::Mat gray;
        cv::cvtColor(working, gray, cv::COLOR_BGR2GRAY);
        subject.setTo(255, around & (gray <= kDarkLevel) & (hints != cv::GC_BGD));
    }
    // Gaps narrower than a dark outline or a seam between a subject's parts are closed, and holes
    // are part of the subject up to a share of its own size as well as of the picture's.
    {
        const int reach = std::max(1, int(std::lround(kClosedGap * shortSide)));
        cv::morphologyEx(subject, subject, cv::MORPH_CLOSE,
                         cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1)));
    }
    fillSmallHoles(subject, std::max(kSmallestKeptHole * double(subject.total()),
                                     kSmallestKeptHoleOfSubject * cv::countNonZero(subject)));
    if (cv::countNonZero(subject) == 0)
        return verdict;
    // The seeds' cut, and how sure it is, in case the box's cut is less so (a thin curving subject
    // fills little of its box, and GrabCut from the box alone takes background with it).
    const cv::Mat seedCut = subject.clone();
    double seedSure = 0;
    {
        const double seedShare = double(cv::countNonZero(seedCut)) / double(seedCut.total());
        if (seedShare >= m_options.minimumForeground && seedShare <= m_options.maximumForeground) {
            const MaskMeasures m = measure(working, distinct8, seedRegion, seedCut);
            seedSure = seedCutConfidence(m);
            verdict.signs.insert(verdict.signs.end(), {{QStringLiteral("seedColour"), m.colourOverlap},
                                                       {QStringLiteral("seedRing"), m.ringSaliency},
                                                       {QStringLiteral("seedSides"), m.sides},
                                                       {QStringLiteral("seedCover"), m.edgeCover},
                                                       {QStringLiteral("seedEdge"), m.edgeStrength},
                                                       {QStringLiteral("seedAgree"), m.agreement}});
        }
        verdict.signs.push_back({QStringLiteral("seed"), seedSure});
    }
    // The seeds' own cut places the subject; the cut-out itself is GrabCut's from a box round it,
    // as a person would draw one, a little room around what was found. A cut that runs into the
    // sides of its box was given too small a box (the subject's parts in the background's colours
    // lay outside it): the box grows round the cut and GrabCut starts again, a few times at most.
    double contact = 0;
    {
        const auto roomy = [&](const cv::Rect& around, double share) {
            const int room = std::max(2, int(std::lround(share * shortSide)));
            return cv::Rect(around.x - room, around.y - room, around.width + 2 * room, around.height + 2 * room)
                   & whole;
        };
        cv::Rect box = roomy(cv::boundingRect(subject | region), kBoxRoom);
        cv::Mat cut = boxCut(working, box, kBoxRounds);
        contact = boxContact(cut, box);
        for (int grown = 0; grown < kBoxGrowths && contact > kMostContact; ++grown) {
            const cv::Rect larger = roomy(cv::boundingRect(cut) | box, kGrownRoom);
            if (larger == box)
                break;
            box = larger;
            cut = boxCut(working, box, kBoxRounds);
            contact = boxContact(cut, box);
        }
        verdict.signs.push_back({QStringLiteral("twin"), iouOf(cut, subject)});
        verdict.signs.push_back({QStringLiteral("boxshare"), double(box.area()) / whole.area()});
        subject = cut;
    }
    {
        const int reach = std::max(1, int(std::lround(kClosedGap * shortSide)));
        cv::morphologyEx(subject, subject, cv::MORPH_CLOSE,
                         cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1)));
    }
    fillSmallHoles(subject, std::max(kSmallestKeptHole * double(subject.total()),
                                     kSmallestKeptHoleOfSubject * cv::countNonZero(subject)));
    const double share = double(cv::countNonZero(subject)) / double(subject.total());
    MaskMeasures measures;
    if (share >= m_options.minimumForeground && share <= m_options.maximumForeground) {
        measures = measure(working, distinct8, seedRegion, subject);
        verdict.confidence = confidence(measures, contact);
    }
    if (verdict.confidence < 0.5 && seedSure > verdict.confidence) {
        subject = seedCut;
        verdict.confidence = seedSure;
    }
    if (verdict.confidence <= 0 && cv::countNonZero(subject) == 0)
        return verdict;
    // A mask the model is not sure of is no cut-out: better to say there is no subject.
    verdict.signs.insert(verdict.signs.end(), {{QStringLiteral("share"), measures.share},
                                               {QStringLiteral("contact"), contact},
                                               {QStringLiteral("sides"), measures.sides},
                                               {QStringLiteral("inner"), measures.innerSaliency},
                                               {QStringLiteral("outer"), measures.outerSaliency},
                                               {QStringLiteral("agree"), measures.agreement},
                                               {QStringLiteral("colour"), measures.colourOverlap},
                                               {QStringLiteral("edge"), measures.edgeStrength},
                                               {QStringLiteral("ring"), measures.ringSaliency},
                                               {QStringLiteral("cover"), measures.edgeCover},
                                               {QStringLiteral("height"), measures.height}});
    verdict.trusted = verdict.confidence >= 0.5;
    if (!verdict.trusted && !untrustedToo)
        return verdict;

    QImage mask(picture.width(), picture.height(), QImage::Format_Grayscale8);
    if (mask.isNull())
        throw std::bad_alloc();
    cv::Mat coarse;
    cv::resize(subject, coarse, cv::Size(mask.width(), mask.height()), 0, 0, cv::INTER_LINEAR);
    cv::Mat out(mask.height(), mask.width(), CV_8U, mask.bits(), size_t(mask.bytesPerLine()));
    refineEdges(full, coarse, out);
    verdict.mask = mask;
    return verdict;
}
