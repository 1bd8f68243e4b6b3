#pragma once

#include "Features/Documents/Scanner/DocumentQuad.h"

#include <QImage>
#include <QSizeF>

#include <optional>

// What a sheet found in a photo is: one page, or two pages of an open book side by side. Decided
// from the sheet as it lies and from what is printed on it, never from one edge: perspective
// shortens the far edge, and a single page turned sideways has a spread's proportions. The sheet
// is straightened to a small grey picture, the print is taken as what is darker than its closed
// neighbourhood (strokes, not shading such as the fold's), and its profiles across and down are
// read. Pure functions; any thread.
namespace SheetLayout {

// Width ÷ height of the sheet as it lies: the mean of its top and bottom edges over the mean of its
// left and right edges, in pixels of a picture of `picture` size; 0 for a degenerate sheet.
double shapeAspect(const DocumentQuad& sheet, const QSizeF& picture);

struct Reading {
    double aspect = 0; // shapeAspect
    // How strongly the print changes from one row to the next (text lines running across) and from
    // one column to the next (lines running down), each the lesser of the two halves of the sheet:
    // the mean absolute difference between a profile and its running mean, over its mean.
    double acrossContrast = 0;
    double downContrast = 0;
    // The share of the straightened sheet covered by print.
    double inkShare = 0;
    // The middle of the widest band (across the sheet, 0…1) in its middle part that is free of print
    // from top to bottom while both sides hold print, and its width; none without such a band.
    std::optional<double> gutter;
    double gutterWidth = 0;
};

// The reading of `sheet` (normalised, top-left origin) in `picture`; a zero reading for a null
// picture or a degenerate sheet.
Reading read(const QImage& picture, const DocumentQuad& sheet);

// The limits a spread is judged by (fitted on generated book and page photos).
constexpr double spreadMinimumAspect = 1.12;
constexpr double spreadMaximumAspect = 2.3;
constexpr double minimumGutterWidth = 0.03;
// Lines running across read at least this much more strongly than lines running down.
constexpr double acrossOverDown = 1.15;

enum class Kind {
    spread,     // two pages, text lines across each, a print-free gutter between them
    singlePage, // text lines running across the whole sheet, or down it (a page turned sideways)
    unknown,    // too little print to tell
};
Kind kind(const Reading& reading);
// Whether the reading's text lines run down the sheet (a page lying sideways).
bool linesRunDown(const Reading& reading);
// Whether the lines run one way at least `clearLines` times as strongly as the other: print, not
// the grain of a desk.
constexpr double clearLines = 2.0;
bool clearly(const Reading& reading);

} // namespace SheetLayout
