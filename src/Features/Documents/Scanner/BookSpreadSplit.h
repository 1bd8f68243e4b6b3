#pragma once

#include "Features/Documents/Scanner/DocumentQuad.h"

#include <QImage>
#include <QList>

#include <optional>

// One page out of a two-page spread of an open book: the fold is placed at a gap between the text
// lines that the rectangle search found (when several gaps compete, at the one whose
// neighbourhood holds the most uniform column of the picture), the spread is cut there, and the
// page nearer the picture's centre is chosen. Quads are normalised with a top-left origin; boxes
// are DocumentCandidateEvaluator's. Pure functions; any thread.
namespace BookSpreadSplit {

// Candidate fold positions (x, ascending): the middles of the gaps between the merged horizontal
// extents of text-line-like rectangles (box width 0.04…0.45, height at most 0.07, at least twice as
// wide as high, centred in the middle 70 % of the spread's height), cut to the spread's box; gaps
// whose middle lies within 4 % of the spread's width from its sides are left out. Extents closer
// than 0.015 merge. Empty for a spread at most 0.2 wide or fewer than two extents.
QList<double> foldFromTextGaps(const QList<DocumentQuad>& rectCandidates, const DocumentQuad& spread);

// Per column of the whole picture resampled to `samples` × `rows` grey pixels: the standard
// deviation of the column's grey levels ÷ 255, over the rows of the middle half of the spread's
// height (from top + 0.25 × height to top + 0.75 × height). None for a null picture, sizes below
// 1, or fewer than two rows to measure.
std::optional<QList<double>> gutterVarianceProfile(const QImage& picture, const DocumentQuad& spread, int samples,
                                                   int rows);

// The page of `spread` the user most likely aims at, clamped to 0…1; none for a spread at most
// 0.2 wide. Without fold candidates the spread is cut in the middle of its box; of several, the
// one with the most uniform column within ±0.02 wins (the first on a tie, or when `picture` gives no
// profile). Of two pages whose centres lie equally far (within 0.03) from the picture centre, the
// larger (the left one when equal); otherwise the nearer.
std::optional<DocumentQuad> splitSpreadAtGutter(const DocumentQuad& spread, const QList<DocumentQuad>& rectCandidates,
                                                const QImage& picture);

} // namespace BookSpreadSplit
