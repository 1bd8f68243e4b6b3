#pragma once

#include <QImage>

// Where the later of two screenshots of one scrolling page goes on from the earlier one: how
// many leading rows of the later one show nothing new (a fixed header such as a status bar, then
// the rows the earlier one already ends with). Rows are compared at full resolution over the
// whole width, so one text line is told from the next; a seam is given only when one position
// fits clearly better than every other, else none.
class ScrollOverlapFinder {
public:
    struct Seam {
        int hidden = 0;  // leading rows of the later picture to hide: header + overlap
        int header = 0;  // of which rows that differ from the earlier picture (a status bar)
        int overlap = 0; // of which rows the earlier picture already ends with
    };

    // The most leading rows of the later picture, as a share of its height, that may differ from
    // the earlier picture before the shared rows start.
    static constexpr double headerFraction = 0.35;

    // `upper` and `lower` are equally wide (any format; read as grey). Hidden is 0 when no shared
    // rows are found, or when several positions fit about as well (a page that repeats itself).
    static Seam find(const QImage& upper, const QImage& lower);
};
