/*
 * Picks one outline among candidate quads by fixed limits and a score that rewards area and
 * punishes distance from the centre. evaluate() first drops quads whose opposite edges disagree.
 * Page mode then returns the best quad within the page limits; otherwise the best single sheet
 * competes with a union of wide strips built by bandResult(). Coordinates are normalised, and the
 * picture size enters only into aspect ratios. Nothing is kept between calls.
 */
#include "Features/Documents/Scanner/DocumentCandidateEvaluator.h"

#include <algorithm>
#include <cmath>

namespace DocumentCandidateEvaluator {

namespace {

// A sheet the frame cuts off lies where the camera came too close to it, off the centre.
double largestOffset(const DocumentQuad& quad, double whole)
{
    return cutByFrame(quad) ? cutOffset : whole;
}

// Length of the left edge, in normalised units. Callers only ask whether it is above 0, which
// rules out a collapsed edge.
double leftEdge(const DocumentQuad& quad)
{
    return std::hypot(quad.bottomLeft.x() - quad.topLeft.x(), quad.bottomLeft.y() - quad.topLeft.y());
}

bool within(double value, double low, double high)
{
    return value >= low && value <= high;
}

QList<DocumentQuad> parallelEdged(const QList<DocumentQuad>& quads)
{
    QList<DocumentQuad> kept;
    std::copy_if(quads.cbegin(), quads.cend(), std::back_inserter(kept), hasParallelEdges);
    return kept;
}

// Highest score first; equals keep their order.
void sortByScore(QList<DocumentQuad>& quads)
{
    std::stable_sort(quads.begin(), quads.end(),
                     [](const DocumentQuad& a, const DocumentQuad& b) { return score(a) > score(b); });
}

struct Strip {
    DocumentQuad quad;
    DocumentQuadBox box;
};

// The group must not be empty, since the box starts from its first member; bandResult() creates
// each group with one strip.
DocumentQuadBox unionBox(const QList<Strip>& group)
{
    DocumentQuadBox u = group.first().box;
    for (const Strip& s : group) {
        u.left = std::min(u.left, s.box.left);
        u.right = std::max(u.right, s.box.right);
        u.top = std::min(u.top, s.box.top);
        u.bottom = std::max(u.bottom, s.box.bottom);
    }
    return u;
}

// Overlap is measured against the narrower of the two. A group spanning x 0.1 to 0.6 and y 0.1 to
// 0.3 takes a strip spanning x 0.2 to 0.9 and y 0.4 to 0.5: the overlap is 0.4 / 0.5 = 0.8 and the
// gap 0.1. The gap is negative when the two overlap vertically, which passes as well.
bool joins(const QList<Strip>& group, const DocumentQuadBox& strip)
{
    const DocumentQuadBox g = unionBox(group);
    const double smaller = std::min(g.width(), strip.width());
    // Written as a negation so that a width that is not a number is turned away along with zero,
    // before the division.
    if (!(smaller > 0))
        return false;
    const double overlap = std::min(g.right, strip.right) - std::max(g.left, strip.left);
    const double gap = std::max(g.top, strip.top) - std::min(g.bottom, strip.bottom);
    return overlap / smaller >= 0.6 && gap <= 0.25;
}

// The quad built corner by corner from the members' own corners.
DocumentQuad unionQuad(const QList<Strip>& group)
{
    // The sides become vertical at the outermost x values, while each corner keeps its own extreme
    // y, so the top and bottom edges may still slope.
    const DocumentQuadBox u = unionBox(group);
    double topLeftY = group.first().quad.topLeft.y(), topRightY = group.first().quad.topRight.y();
    double bottomRightY = group.first().quad.bottomRight.y(), bottomLeftY = group.first().quad.bottomLeft.y();
    for (const Strip& s : group) {
        topLeftY = std::min(topLeftY, s.quad.topLeft.y());
        topRightY = std::min(topRightY, s.quad.topRight.y());
        bottomRightY = std::max(bottomRightY, s.quad.bottomRight.y());
        bottomLeftY = std::max(bottomLeftY, s.quad.bottomLeft.y());
    }
    return {QPointF(u.left, topLeftY), QPointF(u.right, topRightY), QPointF(u.right, bottomRightY),
            QPointF(u.left, bottomLeftY)};
}

std::optional<DocumentQuad> bandResult(const QList<DocumentQuad>& bandCandidates, const QSizeF& picture)
{
    QList<Strip> strips;
    for (const DocumentQuad& quad : parallelEdged(bandCandidates)) {
        const DocumentQuadBox b = box(quad);
        if (within(b.width(), 0.45, 0.97) && b.height() >= 0.05 && centreOffset(quad) < 0.3 && leftEdge(quad) > 0
            && quad.aspectRatio(picture) >= 1.6)
            strips.append({quad, b});
    }
    if (strips.isEmpty())
        return std::nullopt;
    // The order decides the grouping: the largest strip opens the first group, and each later one
    // joins the first group that takes it. A group's box grows as strips join, and groups are not
    // merged afterwards.
    std::stable_sort(strips.begin(), strips.end(),
                     [](const Strip& a, const Strip& b) { return a.quad.areaRatio() > b.quad.areaRatio(); });
    QList<QList<Strip>> groups;
    for (const Strip& strip : strips) {
        const auto group =
            std::find_if(groups.begin(), groups.end(), [&](const QList<Strip>& g) { return joins(g, strip.box); });
        if (group != groups.end())
            group->append(strip);
        else
            groups.append({strip});
    }
    std::optional<DocumentQuad> best;
    double bestScore = 0;
    for (const QList<Strip>& group : groups) {
        const DocumentQuad u = unionQuad(group);
        double widest = 0;
        for (const Strip& s : group)
            widest = std::max(widest, s.box.width());
        // The width rule rejects strips staggered sideways: with a widest strip of 0.5 the union
        // may be at most 0.65 wide.
        const bool acceptable = u.isConvex() && within(u.areaRatio(), 0.15, 0.85) && leftEdge(u) > 0
                                && within(u.aspectRatio(picture), 0.45, 1.8) && 1.3 * widest >= box(u).width();
        // Scores can be negative (area 0.2 at offset 0.2 gives 0.4 - 0.8 = -0.4), so the first
        // acceptable union is taken whatever its score. On a tie the earlier group stays.
        if (acceptable && (!best || score(u) > bestScore)) {
            best = u;
            bestScore = score(u);
        }
    }
    if (!best)
        return std::nullopt;
    return best->clamped();
}

} // namespace

// Relies on the corner names: a quad with left and right swapped gets a negative width.
DocumentQuadBox box(const DocumentQuad& quad)
{
    return {std::min(quad.topLeft.x(), quad.bottomLeft.x()), std::max(quad.topRight.x(), quad.bottomRight.x()),
            std::min(quad.topLeft.y(), quad.topRight.y()), std::max(quad.bottomLeft.y(), quad.bottomRight.y())};
}

double centreOffset(const DocumentQuad& quad)
{
    const DocumentQuadBox b = box(quad);
    return std::hypot((b.left + b.right) / 2 - 0.5, (b.top + b.bottom) / 2 - 0.5);
}

double score(const DocumentQuad& quad)
{
    // An offset of 0.1 costs as much as 0.2 of area: a centred quad of area 0.5 scores 1.0, the
    // same quad 0.1 off centre 0.6.
    return 2 * quad.areaRatio() - 4 * centreOffset(quad);
}

bool cutByFrame(const DocumentQuad& quad)
{
    const auto atEdge = [](const QPointF& p) {
        return p.x() <= frameMargin || p.y() <= frameMargin || p.x() >= 1 - frameMargin || p.y() >= 1 - frameMargin;
    };
    return atEdge(quad.topLeft) || atEdge(quad.topRight) || atEdge(quad.bottomRight) || atEdge(quad.bottomLeft);
}

bool hasParallelEdges(const DocumentQuad& quad)
{
    // A trapezoid whose left edge runs from x 0.2 to 0.1 and right edge from 0.8 to 0.9 has lean
    // -0.1 - 0.1 = -0.2 and passes. Both differences together use all eight coordinates, so one
    // that is not a number drops the quad before any sorting.
    const double lean = (quad.bottomLeft.x() - quad.topLeft.x()) - (quad.bottomRight.x() - quad.topRight.x());
    const double slope = (quad.topRight.y() - quad.topLeft.y()) - (quad.bottomRight.y() - quad.bottomLeft.y());
    return std::abs(lean) <= 0.25 && std::abs(slope) <= 0.25;
}

std::optional<DocumentQuad> evaluate(const QList<DocumentQuad>& candidates,
                                     const std::optional<QList<DocumentQuad>>& bandCandidates, ScanMode mode,
                                     const QSizeF& picture)
{
    const QList<DocumentQuad> parallel = parallelEdged(candidates);
    if (mode == ScanMode::page) {
        QList<DocumentQuad> pages;
        for (const DocumentQuad& quad : parallel) {
            if (within(quad.areaRatio(), 0.1, 0.45) && leftEdge(quad) > 0
                && within(quad.aspectRatio(picture), 0.45, 1.3) && centreOffset(quad) < largestOffset(quad, 0.3))
                pages.append(quad);
        }
        sortByScore(pages);
        if (pages.isEmpty())
            return std::nullopt;
        return pages.first().clamped();
    }

    QList<DocumentQuad> sheets;
    for (const DocumentQuad& quad : parallel) {
        // A cut sheet shows only part of itself, so it may be smaller and lie further off centre.
        const bool cut = cutByFrame(quad);
        if (within(quad.areaRatio(), cut ? 0.12 : 0.22, 0.85) && within(quad.aspectRatio(picture), 0.45, 1.8)
            && centreOffset(quad) < largestOffset(quad, 0.28))
            sheets.append(quad);
    }
    sortByScore(sheets);
    // Ranked unclamped, but clamped before it meets the band, which is clamped too, so both scores
    // count only what lies in the picture.
    const std::optional<DocumentQuad> rectangle =
        sheets.isEmpty() ? std::nullopt : std::optional<DocumentQuad>(sheets.first().clamped());
    // Only an absent list falls back to all candidates; a list that is present but empty yields no
    // band.
    const std::optional<DocumentQuad> band = bandResult(bandCandidates.value_or(candidates), picture);
    if (rectangle && band)
        return score(*band) > score(*rectangle) + 0.1 ? band : rectangle;
    return rectangle ? rectangle : band;
}

} // namespace DocumentCandidateEvaluator
