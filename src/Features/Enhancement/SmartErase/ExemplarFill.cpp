#include "Features/Enhancement/SmartErase/ExemplarFill.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

// Inside the fill's own namespace: the build compiles several sources as one.
namespace ExemplarFill {
namespace {

constexpr int kRadius = 3;
constexpr int kSide = 2 * kRadius + 1;
// Colour and a measure of fine texture, see textured().
constexpr int kChannels = 4;
// The coarsest copy: the hole at most this many pixels from its edge, or the picture no smaller.
constexpr double kCoarsestHoleRadius = 10;
constexpr int kCoarsestSide = 48;
// A long stroke is narrow but has many pixels: its first guess, made pixel by pixel, is made on a
// copy where it has no more than this many, unless it would be thinner than two pixels there.
constexpr int kCoarsestHolePixels = 4000;
constexpr double kThinnestCoarseHole = 2;
// A patch a picture's width away costs as much as a difference of 20 levels in every channel of
// every pixel.
constexpr double kFarPenalty = 20 * 20;
// Random patches each hole pixel of the coarsest copy tries for its first guess.
constexpr int kFirstGuessSamples = 256;
// Full resolution is searched only this close to the hole's edge, and blends into the half
// resolution fill over as many pixels again. Photos are rarely sharp to the pixel, and a fill
// without pixel grain is nearer to what was hidden than grain copied from elsewhere.
constexpr double kFineBand = 8;
// How strongly the fourth channel weighs fine detail against colour.
constexpr double kDetailWeight = 6;
// The targets are searched in bands of whole rows side by side, as many as the level's targets
// make (never the processor count, so that the result is the same on every machine): about this
// many targets a band, no band thinner than kMinBandRows rows, at most kMaxBands.
constexpr int kTargetsPerBand = 8192;
constexpr int kMinBandRows = 8;
constexpr int kMaxBands = 64;
// Work that is the same for every pixel goes in stripes of about this many pixels.
constexpr double kStripePixels = 65536;

// Small and fast; the fill must come out the same on every run.
struct Random {
    std::uint32_t state;
    explicit Random(std::uint32_t seed) : state(seed * 2654435761u + 1u) {}
    int between(int low, int high)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return low + int(state % std::uint32_t(high - low + 1));
    }
};

struct Level {
    cv::Mat image;                  // CV_8UC4, colour and detail; hole pixels hold the current estimate
    cv::Mat hole;                   // CV_8UC1, 255 in the hole
    cv::Mat source;                 // CV_8UC1, non-zero where a whole patch of known pixels is centred
    cv::Mat match;                  // CV_32SC2, for every pixel whose patch touches the hole: the centre it copies
    std::vector<cv::Point> targets; // pixels whose patch touches the hole, row by row
    std::vector<cv::Point> sources; // listed only where few, see listSources()
    bool hasSources = false;
};

// Runs `rows(first, end)` over row stripes of an image `rows` high × `cols` wide side by side. Only
// for work whose every row comes out the same however the rows are split.
void forEachStripe(int rows, int cols, const std::function<void(int first, int end)>& work)
{
    if (rows <= 0)
        return;
    const double stripes = std::clamp(double(rows) * std::max(cols, 1) / kStripePixels, 1.0, double(rows));
    cv::parallel_for_(
        cv::Range(0, rows), [&](const cv::Range& range) { work(range.start, range.end); }, stripes);
}

// The targets of one level split into bands of whole rows, about equal in targets: band i is
// targets [start[i], start[i + 1]). `shifted` moves every border by half a band, so that matches
// found near a border in one sweep travel across it in the next.
std::vector<int> bandsOf(const Level& level, bool shifted)
{
    const int n = int(level.targets.size());
    std::vector<int> start{0};
    if (n == 0) {
        start.push_back(0);
        return start;
    }
    const int rows = level.targets.back().y - level.targets.front().y + 1;
    const int bands = std::clamp(std::min(n / kTargetsPerBand, rows / kMinBandRows), 1, kMaxBands);
    for (int band = 1; band <= bands; ++band) {
        const double border = shifted ? band - 0.5 : band;
        int i = std::min(n, int(double(n) * border / bands));
        // Back to the first target of its row: a row is never split.
        while (i > 0 && i < n && level.targets[size_t(i - 1)].y == level.targets[size_t(i)].y)
            --i;
        if (i > start.back())
            start.push_back(i);
    }
    if (start.back() != n)
        start.push_back(n);
    return start;
}

// The parts one after the other.
std::vector<cv::Point> joined(const std::vector<std::vector<cv::Point>>& parts)
{
    size_t total = 0;
    for (const auto& part : parts)
        total += part.size();
    std::vector<cv::Point> all;
    all.reserve(total);
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The points of `points` for which `keep` holds, in their order, sorted out in parts side by side.
std::vector<cv::Point> kept(const std::vector<cv::Point>& points, const std::function<bool(cv::Point)>& keep)
{
    const int parts = std::clamp(int(points.size() / 65536), 1, 256);
    std::vector<std::vector<cv::Point>> found(static_cast<size_t>(parts));
    cv::parallel_for_(cv::Range(0, parts), [&](const cv::Range& range) {
        for (int part = range.start; part < range.end; ++part) {
            const size_t from = points.size() * size_t(part) / size_t(parts);
            const size_t to = points.size() * size_t(part + 1) / size_t(parts);
            for (size_t i = from; i < to; ++i)
                if (keep(points[i]))
                    found[size_t(part)].push_back(points[i]);
        }
    });
    return joined(found);
}

// Runs `work(band, from, to)` for every band of `start` side by side.
void forEachBand(const std::vector<int>& start, const std::function<void(int band, int from, int to)>& work)
{
    const int bands = int(start.size()) - 1;
    cv::parallel_for_(
        cv::Range(0, bands),
        [&](const cv::Range& range) {
            for (int band = range.start; band < range.end; ++band)
                work(band, start[size_t(band)], start[size_t(band) + 1]);
        },
        bands);
}

// The pixels where `keep(x, y)` holds in row order, gathered in stripes side by side.
std::vector<cv::Point> pixelsWhere(int rows, int cols, const std::function<bool(int x, int y)>& keep)
{
    const int stripes = std::clamp(int(double(rows) * cols / kStripePixels), 1, std::max(rows, 1));
    std::vector<std::vector<cv::Point>> parts(static_cast<size_t>(stripes));
    cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
        for (int stripe = range.start; stripe < range.end; ++stripe) {
            std::vector<cv::Point>& part = parts[size_t(stripe)];
            for (int y = int(std::int64_t(rows) * stripe / stripes);
                 y < int(std::int64_t(rows) * (stripe + 1) / stripes); ++y)
                for (int x = 0; x < cols; ++x)
                    if (keep(x, y))
                        part.emplace_back(x, y);
        }
    });
    return joined(parts);
}

// What taking a patch from afar adds to its difference: nearer patches are likelier to share the
// light and the scale of what the hole hid.
inline int farPenalty(const cv::Mat& image, cv::Point t, cv::Point s)
{
    const double side = std::max(image.cols, image.rows);
    const double dx = (t.x - s.x) / side;
    const double dy = (t.y - s.y) / side;
    return int(kFarPenalty * kSide * kSide * kChannels * (dx * dx + dy * dy));
}

void prepare(Level& level)
{
    cv::Mat known;
    cv::bitwise_not(level.hole, known);
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kSide, kSide));
    cv::erode(known, level.source, square, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat touching;
    cv::dilate(level.hole, touching, square, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    level.targets =
        pixelsWhere(touching.rows, touching.cols, [&touching](int x, int y) { return touching.at<uchar>(y, x) != 0; });
    const int centres = cv::countNonZero(level.source);
    level.hasSources = centres > 0;
    // Few known centres are listed, so that a random draw never has to look long for one; many
    // are drawn blindly, as listing them would cost more than the draws ever need.
    level.sources.clear();
    if (level.hasSources && centres < int(level.source.total() / 8))
        cv::findNonZero(level.source, level.sources);
    level.match.create(level.hole.size(), CV_32SC2);
}

// A random centre of a whole known patch; the level must have one. Where they are many (and not
// listed) it draws blindly, and in the rare case that every draw misses, takes the next one after
// the last draw in row order. Reads the level only, so bands may draw at once.
cv::Point randomSource(const Level& level, Random& random)
{
    if (!level.sources.empty())
        return level.sources[size_t(random.between(0, int(level.sources.size()) - 1))];
    cv::Point p;
    for (int i = 0; i < 64; ++i) {
        p = cv::Point(random.between(0, level.source.cols - 1), random.between(0, level.source.rows - 1));
        if (level.source.at<uchar>(p))
            return p;
    }
    const int total = int(level.source.total());
    const uchar* known = level.source.ptr<uchar>(0);
    for (int k = 1, at = p.y * level.source.cols + p.x; k <= total; ++k)
        if (const int i = (at + k) % total; known[i])
            return {i % level.source.cols, i / level.source.cols};
    return p;
}

// Sum of squared differences between the patch at `t` and the one at `s` (always wholly inside),
// stopping early once it reaches `limit`. Near the picture's edge only the part of the target
// patch inside the picture counts.
inline int distance(const cv::Mat& image, cv::Point t, cv::Point s, int limit)
{
    const int x0 = std::max(-kRadius, -t.x);
    const int x1 = std::min(kRadius, image.cols - 1 - t.x);
    const int y0 = std::max(-kRadius, -t.y);
    const int y1 = std::min(kRadius, image.rows - 1 - t.y);
    const int n = (x1 - x0 + 1) * kChannels;
    int sum = 0;
    for (int dy = y0; dy <= y1; ++dy) {
        const uchar* a = image.ptr<uchar>(t.y + dy) + (t.x + x0) * kChannels;
        const uchar* b = image.ptr<uchar>(s.y + dy) + (s.x + x0) * kChannels;
        for (int i = 0; i < n; ++i) {
            const int d = int(a[i]) - int(b[i]);
            sum += d * d;
        }
        if (sum >= limit)
            return sum;
    }
    return sum;
}

// One sweep of the randomised search over the targets [from, to) of one band: each keeps the
// best of its own match, its already-visited neighbours' matches shifted by one, and random tries
// around its match within `radius`, halving.
void searchBand(Level& level, int from, int to, bool forward, int radius, std::uint32_t seed)
{
    if (from >= to)
        return;
    const int top = level.targets[from].y;
    const int bottom = level.targets[to - 1].y;
    const int step = forward ? 1 : -1;
    const cv::Mat& image = level.image;
    Random random(seed);
    for (int k = 0; k < to - from; ++k) {
        const cv::Point p = level.targets[forward ? from + k : to - 1 - k];
        cv::Vec2i& best = level.match.at<cv::Vec2i>(p);
        int bestCost = distance(image, p, {best[0], best[1]}, INT_MAX) + farPenalty(image, p, {best[0], best[1]});
        const auto consider = [&](int sx, int sy) {
            if (sx < 0 || sy < 0 || sx >= image.cols || sy >= image.rows || !level.source.at<uchar>(sy, sx))
                return;
            if (sx == best[0] && sy == best[1])
                return;
            const int penalty = farPenalty(image, p, {sx, sy});
            if (penalty >= bestCost)
                return;
            const int cost = distance(image, p, {sx, sy}, bestCost - penalty) + penalty;
            if (cost < bestCost) {
                bestCost = cost;
                best = {sx, sy};
            }
        };
        // Neighbours outside the targets have no match; the row before is read only within the
        // band, as another band may be writing its own.
        const int qx = p.x - step;
        if (qx >= 0 && qx < image.cols) {
            const cv::Vec2i m = level.match.at<cv::Vec2i>(p.y, qx);
            if (m[0] >= 0)
                consider(m[0] + step, m[1]);
        }
        const int qy = p.y - step;
        if (qy >= top && qy <= bottom) {
            const cv::Vec2i m = level.match.at<cv::Vec2i>(qy, p.x);
            if (m[0] >= 0)
                consider(m[0], m[1] + step);
        }
        for (int r = radius; r >= 1; r /= 2)
            consider(best[0] + random.between(-r, r), best[1] + random.between(-r, r));
    }
}

// Every hole pixel of the band's rows becomes the average of the pixels that the patches covering
// it copy. Sources hold only known pixels, so bands never read what another band writes.
void voteRows(Level& level, int rowFrom, int rowTo)
{
    cv::Mat& image = level.image;
    for (int y = rowFrom; y < rowTo; ++y) {
        const uchar* h = level.hole.ptr<uchar>(y);
        for (int x = 0; x < image.cols; ++x) {
            if (!h[x])
                continue;
            int sum[kChannels] = {};
            int count = 0;
            for (int dy = -kRadius; dy <= kRadius; ++dy) {
                const int py = y + dy;
                if (py < 0 || py >= image.rows)
                    continue;
                const cv::Vec2i* row = level.match.ptr<cv::Vec2i>(py);
                for (int dx = -kRadius; dx <= kRadius; ++dx) {
                    const int px = x + dx;
                    if (px < 0 || px >= image.cols)
                        continue;
                    const cv::Vec2i m = row[px];
                    if (m[0] < 0)
                        continue;
                    const uchar* s = image.ptr<uchar>(m[1] - dy) + (m[0] - dx) * kChannels;
                    for (int c = 0; c < kChannels; ++c)
                        sum[c] += s[c];
                    ++count;
                }
            }
            if (count == 0)
                continue;
            uchar* out = image.ptr<uchar>(y) + x * kChannels;
            for (int c = 0; c < kChannels; ++c)
                out[c] = uchar((sum[c] + count / 2) / count);
        }
    }
}

void vote(Level& level)
{
    if (level.targets.empty())
        return;
    const int top = level.targets.front().y;
    const int rows = level.targets.back().y - top + 1;
    forEachStripe(rows, level.image.cols, [&](int first, int end) { voteRows(level, top + first, top + end); });
}

// Seeds differ by round and band, never by thread.
void search(Level& level, bool forward, int radius, std::uint32_t round)
{
    const std::vector<int> bands = bandsOf(level, round % 4 >= 2);
    forEachBand(bands, [&](int band, int from, int to) {
        searchBand(level, from, to, forward, radius, round * kMaxBands + std::uint32_t(band) + 1);
    });
}

// Marks every pixel as having no match.
void clearMatches(Level& level)
{
    forEachStripe(level.match.rows, level.match.cols,
                  [&level](int first, int end) { level.match.rowRange(first, end).setTo(cv::Scalar(-1, -1)); });
}

// Sum of squared differences over the pixels of the target patch already known or filled,
// scaled to a whole patch so that patches with fewer such pixels compare fairly.
int peelDistance(const cv::Mat& image, const cv::Mat& filled, cv::Point t, cv::Point s)
{
    long sum = 0;
    int count = 0;
    for (int dy = -kRadius; dy <= kRadius; ++dy) {
        const int ty = t.y + dy;
        if (ty < 0 || ty >= image.rows)
            continue;
        const uchar* f = filled.ptr<uchar>(ty);
        const uchar* a = image.ptr<uchar>(ty);
        const uchar* b = image.ptr<uchar>(s.y + dy);
        for (int dx = -kRadius; dx <= kRadius; ++dx) {
            const int tx = t.x + dx;
            if (tx < 0 || tx >= image.cols || !f[tx])
                continue;
            for (int c = 0; c < kChannels; ++c) {
                const int d = int(a[tx * kChannels + c]) - int(b[(s.x + dx) * kChannels + c]);
                sum += d * d;
            }
            ++count;
        }
    }
    return count ? int(sum * (kSide * kSide) / count) : INT_MAX;
}

// The coarsest copy's first guess, from the edge inwards: each hole pixel, nearest the known
// pixels first, takes the centre of the patch that best matches what is known or already filled
// around it. A smooth first guess would draw every later match to the smoothest patches.
void peel(Level& level)
{
    cv::Mat distanceToEdge;
    cv::distanceTransform(level.hole, distanceToEdge, cv::DIST_L2, cv::DIST_MASK_3);
    std::vector<std::pair<float, cv::Point>> order;
    for (int y = 0; y < level.hole.rows; ++y)
        for (int x = 0; x < level.hole.cols; ++x)
            if (level.hole.at<uchar>(y, x))
                order.push_back({distanceToEdge.at<float>(y, x), cv::Point(x, y)});
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    cv::Mat filled;
    cv::bitwise_not(level.hole, filled);
    Random random(3);
    if (level.sources.empty())
        cv::findNonZero(level.source, level.sources);
    const int samples = std::min<int>(int(level.sources.size()), kFirstGuessSamples);
    for (const auto& [unused, p] : order) {
        (void)unused;
        cv::Point best(-1, -1);
        int bestCost = INT_MAX;
        const auto consider = [&](cv::Point s) {
            if (s.x < 0 || s.y < 0 || s.x >= level.image.cols || s.y >= level.image.rows || !level.source.at<uchar>(s))
                return;
            const int cost = peelDistance(level.image, filled, p, s) + farPenalty(level.image, p, s);
            if (cost < bestCost) {
                bestCost = cost;
                best = s;
            }
        };
        // Filled neighbours' matches, shifted, keep what was started coherent.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const cv::Point q(p.x + dx, p.y + dy);
                if ((dx || dy) && q.x >= 0 && q.y >= 0 && q.x < level.image.cols && q.y < level.image.rows
                    && level.hole.at<uchar>(q) && filled.at<uchar>(q)) {
                    const cv::Vec2i m = level.match.at<cv::Vec2i>(q);
                    consider({m[0] - dx, m[1] - dy});
                }
            }
        for (int i = 0; i < samples; ++i)
            consider(randomSource(level, random));
        if (best.x < 0)
            continue;
        level.match.at<cv::Vec2i>(p) = {best.x, best.y};
        const uchar* from = level.image.ptr<uchar>(best.y) + best.x * kChannels;
        std::copy(from, from + kChannels, level.image.ptr<uchar>(p.y) + p.x * kChannels);
        filled.at<uchar>(p) = 255;
    }
}

// The picture with a fourth channel: how much fine detail lies around each pixel (mean absolute
// difference to the next pixel across and down, over a window of `window` pixels, hole pixels
// left out). Shrunk copies lose fine detail, so without it grass and haze of one colour look
// alike there and a textured hole would be filled with haze. Whole numbers throughout, summed in
// stripes side by side: a pixel's figure does not depend on where a stripe begins.
cv::Mat textured(const cv::Mat& picture, const cv::Mat& hole, int window)
{
    const int rows = picture.rows;
    const int cols = picture.cols;
    const int reach = window / 2;
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_RGB2GRAY);
    // Each pixel's differences (where it, the next across and the next down are known), then
    // their sums along the row within the window (the edge pixels repeated past the edge).
    cv::Mat rowDetail(rows, cols, CV_32S);
    cv::Mat rowWeight(rows, cols, CV_32S);
    forEachStripe(rows, cols, [&](int first, int end) {
        std::vector<int> detail(size_t(cols), 0);
        std::vector<int> weight(size_t(cols), 0);
        for (int y = first; y < end; ++y) {
            std::fill(detail.begin(), detail.end(), 0);
            std::fill(weight.begin(), weight.end(), 0);
            if (y + 1 < rows) {
                const uchar* g = grey.ptr<uchar>(y);
                const uchar* below = grey.ptr<uchar>(y + 1);
                const uchar* h = hole.ptr<uchar>(y);
                const uchar* hb = hole.ptr<uchar>(y + 1);
                for (int x = 0; x + 1 < cols; ++x)
                    if (!h[x] && !h[x + 1] && !hb[x]) {
                        detail[size_t(x)] = std::abs(g[x + 1] - g[x]) + std::abs(below[x] - g[x]);
                        weight[size_t(x)] = 1;
                    }
            }
            int* rd = rowDetail.ptr<int>(y);
            int* rw = rowWeight.ptr<int>(y);
            int sumD = 0;
            int sumW = 0;
            for (int dx = -reach; dx <= reach; ++dx) {
                const size_t i = size_t(std::clamp(dx, 0, cols - 1));
                sumD += detail[i];
                sumW += weight[i];
            }
            for (int x = 0; x < cols; ++x) {
                rd[x] = sumD;
                rw[x] = sumW;
                const size_t in = size_t(std::min(x + reach + 1, cols - 1));
                const size_t out = size_t(std::max(x - reach, 0));
                sumD += detail[in] - detail[out];
                sumW += weight[in] - weight[out];
            }
        }
    });
    // The row sums summed down the window, and the mean with the picture's colours. A stripe
    // starts by summing a whole window, so stripes are several windows high.
    cv::Mat out(rows, cols, CV_8UC4);
    const int stripes = std::clamp(rows / (4 * window), 1, std::max(1, int(double(rows) * cols / kStripePixels)));
    cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
        const int first = int(std::int64_t(rows) * range.start / stripes);
        const int end = int(std::int64_t(rows) * range.end / stripes);
        std::vector<int> sumD(size_t(cols), 0);
        std::vector<int> sumW(size_t(cols), 0);
        for (int dy = -reach; dy <= reach; ++dy) {
            const int y = std::clamp(first + dy, 0, rows - 1);
            const int* rd = rowDetail.ptr<int>(y);
            const int* rw = rowWeight.ptr<int>(y);
            for (int x = 0; x < cols; ++x) {
                sumD[size_t(x)] += rd[x];
                sumW[size_t(x)] += rw[x];
            }
        }
        for (int y = first; y < end; ++y) {
            const uchar* colour = picture.ptr<uchar>(y);
            uchar* o = out.ptr<uchar>(y);
            for (int x = 0; x < cols; ++x) {
                o[4 * x] = colour[3 * x];
                o[4 * x + 1] = colour[3 * x + 1];
                o[4 * x + 2] = colour[3 * x + 2];
                const int w = sumW[size_t(x)];
                o[4 * x + 3] = w > 0 ? cv::saturate_cast<uchar>(kDetailWeight * sumD[size_t(x)] / w) : 0;
            }
            const int* addD = rowDetail.ptr<int>(std::min(y + reach + 1, rows - 1));
            const int* addW = rowWeight.ptr<int>(std::min(y + reach + 1, rows - 1));
            const int* dropD = rowDetail.ptr<int>(std::max(y - reach, 0));
            const int* dropW = rowWeight.ptr<int>(std::max(y - reach, 0));
            for (int x = 0; x < cols; ++x) {
                sumD[size_t(x)] += addD[x] - dropD[x];
                sumW[size_t(x)] += addW[x] - dropW[x];
            }
        }
    });
    return out;
}

} // namespace

bool fill(cv::Mat& picture, const cv::Mat& hole, const cv::Mat& holeDistance)
{
    CV_Assert(picture.type() == CV_8UC3 && hole.type() == CV_8UC1 && picture.size() == hole.size());
    std::vector<Level> levels(1);
    levels.reserve(32); // a level's lists are not copied when another is added
    cv::threshold(hole, levels[0].hole, 0, 255, cv::THRESH_BINARY);
    prepare(levels[0]);
    if (!levels[0].hasSources || levels[0].targets.empty())
        return false;

    cv::Mat distanceToEdge = holeDistance;
    if (distanceToEdge.empty())
        cv::distanceTransform(levels[0].hole, distanceToEdge, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    CV_Assert(distanceToEdge.type() == CV_32FC1 && distanceToEdge.size() == picture.size());
    double widest = 0;
    cv::minMaxLoc(distanceToEdge, nullptr, &widest);
    // Detail is measured over about the span one pixel of the coarsest copy covers.
    int window = 1;
    for (double w = widest; w > kCoarsestHoleRadius && window < 64; w /= 2)
        window *= 2;
    levels[0].image = textured(picture, levels[0].hole, std::max(3, window + 1));
    // Halve until the hole is a few pixels across (and a long one has few pixels); a copy without
    // a whole known patch ends it.
    while (widest > kCoarsestHoleRadius
           || (widest > kThinnestCoarseHole && cv::countNonZero(levels.back().hole) > kCoarsestHolePixels)) {
        const Level& fine = levels.back();
        const cv::Size half((fine.image.cols + 1) / 2, (fine.image.rows + 1) / 2);
        if (std::min(half.width, half.height) < kCoarsestSide)
            break;
        Level coarse;
        cv::resize(fine.image, coarse.image, half, 0, 0, cv::INTER_AREA);
        // A coarse pixel that any hole pixel went into is hole, so the hidden pixels never leak.
        cv::resize(fine.hole, coarse.hole, half, 0, 0, cv::INTER_AREA);
        cv::threshold(coarse.hole, coarse.hole, 0, 255, cv::THRESH_BINARY);
        prepare(coarse);
        if (!coarse.hasSources)
            break;
        levels.push_back(std::move(coarse));
        widest /= 2;
    }

    // The coarsest copy starts from the edge inwards; patches touching the hole from outside
    // start from random matches.
    {
        Level& coarsest = levels.back();
        clearMatches(coarsest);
        peel(coarsest);
        Random random(7);
        for (const cv::Point& p : coarsest.targets) {
            if (coarsest.match.at<cv::Vec2i>(p)[0] >= 0)
                continue;
            const cv::Point s = randomSource(coarsest, random);
            coarsest.match.at<cv::Vec2i>(p) = {s.x, s.y};
        }
    }

    // Full resolution searches only near the edge, if there is a coarser copy to take the rest from.
    const bool banded = levels.size() > 1;
    if (banded) {
        levels[0].targets = kept(levels[0].targets, [&distanceToEdge](cv::Point p) {
            return distanceToEdge.at<float>(p) <= 2 * kFineBand + kRadius;
        });
    }
    cv::Mat halfResolution;

    std::uint32_t round = 0;
    for (int index = int(levels.size()) - 1; index >= 0; --index) {
        Level& level = levels[size_t(index)];
        if (index < int(levels.size()) - 1) {
            const Level& coarse = levels[size_t(index) + 1];
            if (index == 0) {
                // Deep inside, the half resolution fill scaled up; it also stands in for the
                // hidden pixels that the patches along the edge reach.
                cv::resize(coarse.image, halfResolution, level.image.size(), 0, 0, cv::INTER_LINEAR);
                forEachStripe(level.image.rows, level.image.cols, [&](int first, int end) {
                    halfResolution.rowRange(first, end)
                        .copyTo(level.image.rowRange(first, end), level.hole.rowRange(first, end));
                });
            }
            // Matches carried up from the coarser copy, each pixel keeping its place in the patch.
            clearMatches(level);
            forEachBand(bandsOf(level, false), [&](int band, int from, int to) {
                Random random(11 + std::uint32_t(index) + std::uint32_t(band) * 1000u);
                for (int i = from; i < to; ++i) {
                    const cv::Point p = level.targets[size_t(i)];
                    const cv::Point q(std::min(p.x / 2, coarse.match.cols - 1),
                                      std::min(p.y / 2, coarse.match.rows - 1));
                    const cv::Vec2i m = coarse.match.at<cv::Vec2i>(q);
                    cv::Point s(-1, -1);
                    if (m[0] >= 0) {
                        const cv::Point tries[] = {{2 * m[0] + p.x - 2 * q.x, 2 * m[1] + p.y - 2 * q.y},
                                                   {2 * m[0], 2 * m[1]}};
                        for (const cv::Point& t : tries)
                            if (t.x >= 0 && t.y >= 0 && t.x < level.image.cols && t.y < level.image.rows
                                && level.source.at<uchar>(t)) {
                                s = t;
                                break;
                            }
                    }
                    if (s.x < 0)
                        s = randomSource(level, random);
                    level.match.at<cv::Vec2i>(p) = {s.x, s.y};
                }
            });
            vote(level);
        }
        // Coarse copies search the whole picture; full resolution refines what was carried up.
        const int rounds = index == 0 ? 1 : index == 1 ? 2 : 5;
        const int radius = index == 0 ? 4 : std::max(level.image.cols, level.image.rows);
        for (int r = 0; r < rounds; ++r) {
            search(level, (round % 2) == 0, radius, round);
            ++round;
            vote(level);
        }
    }

    // The hole's pixels back into the picture; with a coarser copy, the edge band at full
    // resolution fades into the scaled-up fill.
    const cv::Mat& result = levels[0].image;
    forEachStripe(result.rows, result.cols, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uchar* h = levels[0].hole.ptr<uchar>(y);
            const float* d = distanceToEdge.ptr<float>(y);
            const uchar* fine = result.ptr<uchar>(y);
            const uchar* soft = banded ? halfResolution.ptr<uchar>(y) : nullptr;
            uchar* out = picture.ptr<uchar>(y);
            for (int x = 0; x < result.cols; ++x) {
                if (!h[x])
                    continue;
                const double a = banded ? std::clamp(2.0 - d[x] / kFineBand, 0.0, 1.0) : 1.0;
                for (int c = 0; c < 3; ++c) {
                    const int i = x * kChannels + c;
                    out[x * 3 + c] = banded ? uchar(a * fine[i] + (1 - a) * soft[i] + 0.5) : fine[i];
                }
            }
        }
    });
    return true;
}

} // namespace ExemplarFill
