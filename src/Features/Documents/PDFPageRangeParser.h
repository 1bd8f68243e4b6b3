#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

// A closed range of 1-based page numbers, both ends included, lower never above upper.
struct PDFPageRange {
    qint64 lower = 1;
    qint64 upper = 1;

    qint64 pageCount() const { return upper - lower + 1; }
    friend bool operator==(const PDFPageRange&, const PDFPageRange&) = default;
};

// The page-range text users type: items separated by ",", each one page number or two joined
// by "-", white space allowed only around numbers. Also the way back from a page selection.
namespace PDFPageRangeParser {
// The ranges in the order written (duplicates and overlaps kept). Throws
// ProcessingError::invalidPageRange for a page count below 1, an empty item, a part that is
// not a plain decimal number, a number outside 1…pageCount or a descending pair.
QList<PDFPageRange> parse(const QString& text, qint64 pageCount);
// Whether `parse` accepts the text, without throwing.
bool isValid(const QString& text, qint64 pageCount);
// Every page the ranges name, once.
QSet<qint64> pages(const QList<PDFPageRange>& ranges);
// The runs of consecutive pages, ascending: "1-3, 5, 7-8"; empty for no pages.
QString formatRanges(const QSet<qint64>& pages);
// Cuts 1…pageCount into pieces of `size` pages: "1-2, 3-4, 5" (a piece of one page alone).
QString chunks(qint64 pageCount, qint64 size);
} // namespace PDFPageRangeParser
