#include "Features/Enhancement/Composition/ScrollOverlapFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Each row is first compared by the mean grey of 64 bands across it, at every row: cheap enough
// to try every position, fine enough to tell text lines apart.
constexpr int kSeamBands = 64;
// Two rows match when their bands differ by at most 5 grey levels on average and none by 16 or
// more: JPEG, even at quality 75, moves a band mean of a row in place by a few levels (a thin
// rule a little more), a row of text moved by one changes some band by far more.
constexpr int kSeamBandTolerance = 5;
constexpr int kSeamBandMost = 16;
// A row marks a position when one of its bands differs from the row above by this much: a
// match that runs over such rows is hardly off by a row (and when it is, the pixel check below
// tells the two apart).
constexpr int kSeamMarkChange = 10;
// The fewest marking rows a seam must run over to be believed.
constexpr int kSeamLeastEvidence = 4;
// The positions with the most evidence that are then checked pixel by pixel.
constexpr int kSeamCandidates = 6;
// The pixel check: mean grey difference over the shared rows, and the most any one row may show
// (what JPEG leaves on a row in place, far below a row of text moved by one).
constexpr double kSeamPixelMean = 3.0;
constexpr double kSeamPixelRow = 10.0;
// Positions this close are one position measured more or less well.
constexpr int kSeamNeighbourRows = 2;

// Rows whose bands all stay within this of a stretch's first row belong to that stretch (a
// blank stretch between paragraphs, an even sky).
constexpr int kSeamStretchChange = 1;

struct SeamRows {
    QImage grey; // Format_Grayscale8
    int bands = 0;
    std::vector<uchar> means;      // rows × bands
    std::vector<int> stretchStart; // per row: the first row of its stretch of like rows

    const uchar* band(int y) const { return means.data() + size_t(y) * size_t(bands); }
};

SeamRows seamRows(const QImage& image, int bands)
{
    SeamRows rows;
    rows.grey = image.convertToFormat(QImage::Format_Grayscale8);
    rows.bands = bands;
    const int width = rows.grey.width();
    const int height = rows.grey.height();
    rows.means.resize(size_t(height) * size_t(bands));
    std::vector<int> edges(size_t(bands) + 1);
    for (int k = 0; k <= bands; ++k)
        edges[size_t(k)] = int(qint64(k) * width / bands);
    for (int y = 0; y < height; ++y) {
        const uchar* line = rows.grey.constScanLine(y);
        uchar* out = rows.means.data() + size_t(y) * size_t(bands);
        for (int k = 0; k < bands; ++k) {
            int sum = 0;
            for (int x = edges[size_t(k)]; x < edges[size_t(k) + 1]; ++x)
                sum += line[x];
            const int count = edges[size_t(k) + 1] - edges[size_t(k)];
            out[k] = uchar((sum + count / 2) / count);
        }
    }
    rows.stretchStart.resize(size_t(height));
    for (int y = 0; y < height; ++y) {
        int start = y;
        if (y > 0) {
            start = rows.stretchStart[size_t(y) - 1];
            const uchar* head = rows.band(start);
            const uchar* row = rows.band(y);
            for (int k = 0; k < bands && start != y; ++k)
                if (std::abs(int(row[k]) - int(head[k])) > kSeamStretchChange)
                    start = y;
        }
        rows.stretchStart[size_t(y)] = start;
    }
    return rows;
}

bool bandsMatch(const uchar* a, const uchar* b, int bands)
{
    int sum = 0;
    int most = 0;
    for (int k = 0; k < bands; ++k) {
        const int d = std::abs(int(a[k]) - int(b[k]));
        sum += d;
        most = std::max(most, d);
    }
    return sum <= bands * kSeamBandTolerance && most < kSeamBandMost;
}

bool marksPosition(const uchar* row, const uchar* above, int bands)
{
    for (int k = 0; k < bands; ++k)
        if (std::abs(int(row[k]) - int(above[k])) >= kSeamMarkChange)
            return true;
    return false;
}

// One position: the later picture's rows [start, hidden) repeat the earlier picture's last rows.
struct SeamCandidate {
    int hidden = 0;
    int start = 0;
    int evidence = 0;
    double error = 0; // mean grey difference per pixel over the shared rows
};

// The pixel check of a candidate over the whole width; false when any row differs too much.
bool fitsPixelByPixel(const SeamRows& upper, const SeamRows& lower, SeamCandidate& candidate)
{
    const int width = lower.grey.width();
    const int offset = upper.grey.height() - candidate.hidden;
    qint64 total = 0;
    for (int y = candidate.start; y < candidate.hidden; ++y) {
        const uchar* a = lower.grey.constScanLine(y);
        const uchar* b = upper.grey.constScanLine(y + offset);
        int row = 0;
        for (int x = 0; x < width; ++x)
            row += std::abs(int(a[x]) - int(b[x]));
        if (row > kSeamPixelRow * width)
            return false;
        total += row;
    }
    candidate.error = double(total) / (double(candidate.hidden - candidate.start) * width);
    return candidate.error <= kSeamPixelMean;
}

} // namespace

ScrollOverlapFinder::Seam ScrollOverlapFinder::find(const QImage& upper, const QImage& lower)
{
    if (upper.isNull() || lower.isNull() || upper.width() != lower.width() || upper.height() < 2 || lower.height() < 2)
        return {};
    const int bands = std::min(kSeamBands, upper.width());
    const SeamRows top = seamRows(upper, bands);
    const SeamRows bottom = seamRows(lower, bands);
    const int a = top.grey.height();
    const int b = bottom.grey.height();

    // marks[y]: how many of the later picture's rows before y mark a position.
    std::vector<int> marks(size_t(b) + 1, 0);
    for (int y = 0; y < b; ++y)
        marks[size_t(y) + 1] = marks[size_t(y)] + (y > 0 && marksPosition(bottom.band(y), bottom.band(y - 1), bands));

    // Every position: with `hidden` leading rows hidden, the later picture's row y shows the
    // earlier picture's row y + a − hidden. Follow the matching rows up from the last hidden one.
    const int longestHeader = int(std::floor(headerFraction * b));
    const int mostHidden = std::min(b - 1, a + longestHeader);
    std::vector<SeamCandidate> candidates;
    for (int hidden = 1; hidden <= mostHidden; ++hidden) {
        const int offset = a - hidden;
        const int first = std::max(0, -offset);
        int y = hidden - 1;
        while (y >= first && bandsMatch(bottom.band(y), top.band(y + offset), bands)) {
            // Where both pictures go on with like rows, they go on matching: on to the first row
            // of the shorter stretch, so blank pages cost one step per position, not one per row.
            const int like =
                std::min(y - bottom.stretchStart[size_t(y)], y + offset - top.stretchStart[size_t(y + offset)]);
            y -= std::max(1, like);
        }
        const int start = y + 1;
        if (start == hidden || start > longestHeader)
            continue;
        const int evidence = marks[size_t(hidden)] - marks[size_t(start) + 1];
        if (evidence >= kSeamLeastEvidence)
            candidates.push_back({hidden, start, evidence, 0});
    }

    // The best supported positions, checked pixel by pixel over the whole width.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const SeamCandidate& l, const SeamCandidate& r) { return l.evidence > r.evidence; });
    candidates.resize(std::min(candidates.size(), size_t(kSeamCandidates)));
    std::vector<SeamCandidate> fitting;
    for (SeamCandidate& candidate : candidates)
        if (fitsPixelByPixel(top, bottom, candidate))
            fitting.push_back(candidate);
    if (fitting.empty())
        return {};

    // The best supported position; beside it, one or two rows away, the closest fit wins.
    const SeamCandidate& leader = fitting.front();
    SeamCandidate best = leader;
    for (const SeamCandidate& candidate : fitting) {
        const bool neighbour = std::abs(candidate.hidden - leader.hidden) <= kSeamNeighbourRows;
        if (neighbour && candidate.error < best.error)
            best = candidate;
        // Another position about as well supported: the page repeats itself; no guess.
        if (!neighbour && 2 * candidate.evidence > leader.evidence)
            return {};
    }
    return {best.hidden, best.start, best.hidden - best.start};
}
