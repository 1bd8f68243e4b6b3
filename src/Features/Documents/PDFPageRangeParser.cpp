/*
 * Turns typed page ranges into checked number pairs and page sets back into text. `parse` splits
 * at commas, then at hyphens, and throws at the first bad item, so a caller gets the complete list
 * or nothing; `isValid` runs the same code and so cannot disagree with it. The text built by
 * `formatRanges` and `chunks` uses the same syntax, its space after the comma being trimmed again
 * by `parse`. No state is kept between calls.
 */
#include "Features/Documents/PDFPageRangeParser.h"

#include "Core/Services/ProcessingError.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// ASCII digits with an optional leading "+", within the signed 64-bit range.
std::optional<qint64> pageRangeNumber(QStringView part)
{
    if (part.startsWith(u'+'))
        part = part.mid(1);
    // Catches a blank part as well as a lone "+", which would otherwise read as 0.
    if (part.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : part) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, because signed overflow is undefined. With 922337203685477580
        // read so far, a further 7 just reaches the maximum and is accepted, while an 8 is
        // refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Trims every Unicode white-space and line-break character from both ends.
QStringView pageRangeTrimmed(QStringView part)
{
    qsizetype begin = 0;
    qsizetype end = part.size();
    while (begin < end && part[begin].isSpace())
        ++begin;
    while (end > begin && part[end - 1].isSpace())
        --end;
    // For a part of nothing but white space `begin` has reached `end`, giving an empty view that
    // `pageRangeNumber` rejects.
    return part.sliced(begin, end - begin);
}

} // namespace

QList<PDFPageRange> PDFPageRangeParser::parse(const QString& text, qint64 pageCount)
{
    if (pageCount <= 0)
        throw ProcessingError::invalidPageRange();
    QList<PDFPageRange> ranges;
    for (const QStringView item : QStringView(text).split(u',')) {
        // The split yields at least one part, so `parts[0]` exists even for an empty item. "3-"
        // yields "3" and an empty part, which fails as a number.
        const QList<QStringView> parts = item.split(u'-');
        if (parts.size() > 2)
            throw ProcessingError::invalidPageRange();
        const std::optional<qint64> first = pageRangeNumber(pageRangeTrimmed(parts[0]));
        // A single number serves as both ends: "5" becomes 5 to 5.
        const std::optional<qint64> last = parts.size() == 2 ? pageRangeNumber(pageRangeTrimmed(parts[1])) : first;
        // The null tests must come before the dereferences. Together the comparisons give 1 ≤
        // first ≤ last ≤ `pageCount`, so `first` needs no upper check of its own.
        if (!first || !last || *first < 1 || *first > *last || *last > pageCount)
            throw ProcessingError::invalidPageRange();
        ranges.append({*first, *last});
    }
    return ranges;
}

bool PDFPageRangeParser::isValid(const QString& text, qint64 pageCount)
{
    try {
        (void)parse(text, pageCount);
        return true;
    } catch (const ProcessingError&) {
        return false;
    }
}

QSet<qint64> PDFPageRangeParser::pages(const QList<PDFPageRange>& ranges)
{
    // The set absorbs overlaps: 1-3 and 2-5 give five pages. It holds one entry per page, so its
    // size grows with the width of the ranges.
    QSet<qint64> result;
    for (const PDFPageRange& range : ranges)
        for (qint64 page = range.lower; page <= range.upper; ++page)
            result.insert(page);
    return result;
}

QString PDFPageRangeParser::formatRanges(const QSet<qint64>& pages)
{
    QList<qint64> sorted(pages.begin(), pages.end());
    // A `QSet` has no defined order, and the run search below relies on neighbours being adjacent.
    std::sort(sorted.begin(), sorted.end());
    QStringList runs;
    const auto closeRun = [&runs](qint64 start, qint64 end) {
        runs << (start == end ? QString::number(start) : QStringLiteral("%1-%2").arg(start).arg(end));
    };
    for (qsizetype i = 0; i < sorted.size();) {
        const qint64 start = sorted[i];
        qint64 end = start;
        // The inner loop also advances `i`, leaving it on the first page of the next run. For 1,
        // 2, 3, 5 it stops at 5 with `end` at 3, writes "1-3", then starts again at 5.
        while (++i < sorted.size() && sorted[i] == end + 1)
            end = sorted[i];
        closeRun(start, end);
    }
    return runs.join(QStringLiteral(", "));
}

QString PDFPageRangeParser::chunks(qint64 pageCount, qint64 size)
{
    QStringList items;
    // A step below 1 would keep `start` from ever passing `pageCount`.
    if (size < 1)
        return {};
    for (qint64 start = 1; start <= pageCount; start += size) {
        // Shortens the last piece: 5 pages in twos start at 1, 3 and 5, and the last end is cut
        // from 6 to 5.
        const qint64 end = std::min(start + size - 1, pageCount);
        items << (start == end ? QString::number(start) : QStringLiteral("%1-%2").arg(start).arg(end));
    }
    return items.join(QStringLiteral(", "));
}
