/*
 * Cuts a photographed two-page spread into two quads and returns one of them. splitSpreadAtGutter
 * drives the work: foldFromTextGaps proposes fold positions from the text rectangles, and when
 * several remain, gutterVarianceProfile measures the picture's columns and leastNear ranks each
 * position by them. The chosen x is then turned into a share of the spread's box width, and both
 * the top and the bottom edge are cut at that share. No state is kept between calls, and positions
 * and profile columns both run across the whole picture, not the spread.
 */
#include "Features/Documents/Scanner/BookSpreadSplit.h"

#include "Features/Documents/Scanner/DocumentCandidateEvaluator.h"
#include "Platform/Vision/VisionImage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace BookSpreadSplit {

namespace {

constexpr int profileSamples = 512;
constexpr int profileRows = 768;

// The least profile entry within ±0.02 of x; infinity for an empty window.
double leastNear(const QList<double>& profile, double x)
{
    // Columns are addressed over n - 1, so x = 1 is the last entry. With 512 entries and x = 0.5
    // the window runs from trunc(0.48 × 511) = 245 to trunc(0.52 × 511) = 265.
    const qsizetype n = profile.size();
    const double last = double(n - 1);
    const double lowRaw = std::trunc((x - 0.02) * last), highRaw = std::trunc((x + 0.02) * last);
    // A NaN or infinite bound cannot be converted to an index; infinity makes such a position lose
    // against any measured one.
    if (!std::isfinite(lowRaw) || !std::isfinite(highRaw))
        return std::numeric_limits<double>::infinity();
    const qsizetype low = qsizetype(std::clamp(lowRaw, 0.0, last));
    // The lower limit of -1 lets a window that lies a column or more left of the profile end
    // before low, so the loop does not run.
    const qsizetype high = qsizetype(std::clamp(highRaw, -1.0, last));
    double least = std::numeric_limits<double>::infinity();
    for (qsizetype i = low; i <= high; ++i)
        least = std::min(least, profile[i]);
    return least;
}

QPointF centre(const DocumentQuad& q)
{
    return (q.topLeft + q.topRight + q.bottomRight + q.bottomLeft) / 4;
}

} // namespace

QList<double> foldFromTextGaps(const QList<DocumentQuad>& rectCandidates, const DocumentQuad& spread)
{
    const DocumentQuadBox s = DocumentCandidateEvaluator::box(spread);
    // Written as a negation so that a NaN width is turned away too.
    if (!(s.width() > 0.2))
        return {};
    const double h = s.height();
    // For a spread with top 0.1 and height 0.8 the band runs from 0.22 to 0.78, which keeps
    // headers and page numbers near the edges from bridging or faking a gap.
    const double bandTop = s.top + 0.15 * h, bandBottom = s.top + 0.85 * h;
    QList<std::pair<double, double>> intervals;
    for (const DocumentQuad& candidate : rectCandidates) {
        const DocumentQuadBox b = DocumentCandidateEvaluator::box(candidate);
        const double width = b.width(), height = b.height();
        const double middle = (b.top + b.bottom) / 2;
        // The height floor of 0.001 avoids a division by zero for a flat box.
        const bool line = width >= 0.04 && width <= 0.45 && height <= 0.07
                          && width / (height <= 0.001 ? 0.001 : height) >= 2 && middle >= bandTop
                          && middle <= bandBottom;
        if (!line)
            continue;
        const double left = std::max(b.left, s.left), right = std::min(b.right, s.right);
        // A line wholly outside the spread has its right end left of its left end after the cut
        // and drops out here.
        if (right > left)
            intervals.append({left, right});
    }
    if (intervals.size() <= 1)
        return {};
    // The merge below compares each extent with the last merged one alone, which works only in
    // ascending order of left ends.
    std::stable_sort(intervals.begin(), intervals.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<std::pair<double, double>> merged{intervals.first()};
    for (qsizetype i = 1; i < intervals.size(); ++i) {
        // The maximum keeps a short line nested in a longer one from shrinking it. Extents
        // 0.10–0.45, 0.12–0.40 and 0.46–0.52 become 0.10–0.52; one starting at 0.56 lies beyond
        // 0.535 and opens a new extent, giving a gap with its middle at 0.54.
        if (intervals[i].first <= merged.last().second + 0.015)
            merged.last().second = std::max(merged.last().second, intervals[i].second);
        else
            merged.append(intervals[i]);
    }
    if (merged.size() <= 1)
        return {};
    QList<double> folds;
    // A gap beside the outer edge would leave a sliver as a page. If no gap survives, the list is
    // empty and the caller cuts in the middle.
    const double low = s.left + 0.04 * s.width(), high = s.right - 0.04 * s.width();
    for (qsizetype i = 0; i + 1 < merged.size(); ++i) {
        const double middle = (merged[i].second + merged[i + 1].first) / 2;
        if (middle >= low && middle <= high)
            folds.append(middle);
    }
    return folds;
}

std::optional<QList<double>> gutterVarianceProfile(const QImage& picture, const DocumentQuad& spread, int samples,
                                                   int rows)
{
    if (picture.isNull() || samples < 1 || rows < 1)
        return std::nullopt;
    const DocumentQuadBox s = DocumentCandidateEvaluator::box(spread);
    const double t = s.top, h = s.height();
    if (!std::isfinite(t) || !std::isfinite(h))
        return std::nullopt;
    // The middle half of the spread, counted from the top row (row 0 holds the picture's top edge).
    const int first = int(std::clamp(std::max(t + 0.25 * h, 0.0) * rows, 0.0, double(rows)));
    // With top 0.1, height 0.8 and 768 rows, first is 230 and end is 537. Capping end at rows
    // keeps the scan inside the image even when the spread reaches past the picture.
    const int end =
        std::min(std::max(first + 1, int(std::clamp(std::min(t + 0.75 * h, 1.0) * rows, 0.0, double(rows)))), rows);
    if (end - first < 2)
        return std::nullopt;
    const QImage gray =
        VisionImage::paperGray(picture).scaled(samples, rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The scan reads one byte per pixel as a grey level, which holds for this format alone.
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8)
        return std::nullopt;
    QList<qint64> sums(samples, 0), squares(samples, 0);
    for (int y = first; y < end; ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = 0; x < samples; ++x) {
            sums[x] += row[x];
            squares[x] += qint64(row[x]) * row[x];
        }
    }
    const double n = end - first;
    QList<double> profile(samples, 0.0);
    // Variance is the mean of the squares minus the square of the mean: levels 100 and 200 give
    // 25000 - 22500 = 2500, so a deviation of 50 and an entry of about 0.196. Rounding can push an
    // even column slightly below zero, hence the test before the root.
    for (int x = 0; x < samples; ++x) {
        const double mean = sums[x] / n;
        const double variance = squares[x] / n - mean * mean;
        profile[x] = variance > 0 ? std::sqrt(variance) / 255.0 : 0.0;
    }
    return profile;
}

std::optional<DocumentQuad> splitSpreadAtGutter(const DocumentQuad& spread, const QList<DocumentQuad>& rectCandidates,
                                                const QImage& picture)
{
    const DocumentQuadBox s = DocumentCandidateEvaluator::box(spread);
    if (!(s.width() > 0.2))
        return std::nullopt;
    const QList<double> folds = foldFromTextGaps(rectCandidates, spread);
    double fold = (s.left + s.right) / 2;
    if (!folds.isEmpty())
        fold = folds.first();
    // The picture is scaled and scanned only when there is a choice to make.
    if (folds.size() > 1) {
        if (const std::optional<QList<double>> profile =
                gutterVarianceProfile(picture, spread, profileSamples, profileRows)) {
            for (qsizetype i = 1; i < folds.size(); ++i) {
                if (leastNear(*profile, folds[i]) < leastNear(*profile, fold))
                    fold = folds[i];
            }
        }
    }
    // A box from 0.1 to 0.9 with the fold at 0.48 gives 0.38 / 0.8 = 0.475. Using the same share
    // on both edges lets the cut follow a tilted spread.
    const double f = (fold - s.left) / s.width();
    const QPointF upper = spread.topLeft + f * (spread.topRight - spread.topLeft);
    const QPointF lower = spread.bottomLeft + f * (spread.bottomRight - spread.bottomLeft);
    const DocumentQuad left{spread.topLeft, upper, lower, spread.bottomLeft};
    const DocumentQuad right{upper, spread.topRight, spread.bottomRight, lower};
    const QPointF middle(0.5, 0.5);
    const auto distance = [&](const DocumentQuad& q) {
        const QPointF d = centre(q) - middle;
        return std::hypot(d.x(), d.y());
    };
    const double dLeft = distance(left), dRight = distance(right);
    // Pages centred at x 0.3 and 0.7 are both 0.2 from the middle, so area decides; centred at 0.2
    // and 0.6 they are 0.3 and 0.1 away, and the right one wins below.
    if (std::abs(dLeft - dRight) < 0.03)
        return (right.areaRatio() > left.areaRatio() ? right : left).clamped();
    return (dRight > dLeft ? left : right).clamped();
}

} // namespace BookSpreadSplit
