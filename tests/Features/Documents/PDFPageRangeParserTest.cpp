/*
 * Checks how page-range text becomes a list of ranges and how a set of pages becomes text again.
 * Accepted and refused texts sit in two tables that both go through parsedRanges, which turns a
 * thrown refusal into an empty optional. The last test goes from a selection to text and back.
 */
#include "Features/Documents/PDFPageRangeParser.h"

#include "Core/Services/ProcessingError.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Folds the outcome into one value a table row can compare. The error case is checked here, so a
// refusal for another reason still fails the test.
std::optional<QList<PDFPageRange>> parsedRanges(const QString& text, qint64 pageCount)
{
    try {
        return PDFPageRangeParser::parse(text, pageCount);
    } catch (const ProcessingError& error) {
        EXPECT_EQ(error.errorCase(), ProcessingError::Case::InvalidPageRange);
        return std::nullopt;
    }
}

} // namespace

TEST(PDFPageRangeParser, AcceptedTexts)
{
    const struct {
        QString text;
        QList<PDFPageRange> ranges;
    } rows[] = {
        {QStringLiteral("1-3, 5"), {{1, 3}, {5, 5}}},
        {QStringLiteral(" \t7\n "), {{7, 7}}},
        {QStringLiteral("+2"), {{2, 2}}},
        {QStringLiteral("2-2"), {{2, 2}}},
        {QStringLiteral("5-6,1-2"), {{5, 6}, {1, 2}}},
        {QStringLiteral("10"), {{10, 10}}},
        {QStringLiteral("3 - 5 ,4-6"), {{3, 5}, {4, 6}}},
        {QStringLiteral("1,1"), {{1, 1}, {1, 1}}},
        {QStringLiteral("\u30001\u3000"), {{1, 1}}}, // ideographic space is white space too
    };
    // Ten pages make "10" the last number taken. Order, overlaps and repeats stay as typed:
    // "5-6,1-2" is not sorted and "1,1" gives two ranges.
    for (const auto& row : rows)
        EXPECT_EQ(parsedRanges(row.text, 10), std::optional(row.ranges)) << row.text.toStdString();
}

TEST(PDFPageRangeParser, RefusedTexts)
{
    // One plus sign is taken above, but "++1" is not. The twenty-digit number is beyond qint64 and
    // must be refused, not wrapped round to some page.
    for (const QString& text : {QString(),
                                QStringLiteral("   "),
                                QStringLiteral("0"),
                                QStringLiteral("11"),
                                QStringLiteral("5-3"),
                                QStringLiteral("3-"),
                                QStringLiteral("-3"),
                                QStringLiteral("1-2-3"),
                                QStringLiteral("1,,2"),
                                QStringLiteral("1,2,"),
                                QStringLiteral(",1"),
                                QStringLiteral("1 2"),
                                QStringLiteral("a"),
                                QStringLiteral("1\uFF0C2"),
                                QStringLiteral("1\u20133"),
                                QStringLiteral("-1"),
                                QStringLiteral("++1"),
                                QStringLiteral("\u0661"),
                                QStringLiteral("99999999999999999999"),
                                QStringLiteral("1.0")})
        EXPECT_EQ(parsedRanges(text, 10), std::nullopt) << text.toStdString();
    // No pages: every text is refused.
    for (const qint64 count : {0, -1})
        EXPECT_EQ(parsedRanges(QStringLiteral("1"), count), std::nullopt);
}

TEST(PDFPageRangeParser, SelectionTextRoundTrips)
{
    // A set has no order of its own, so the text must sort the pages before joining neighbours.
    EXPECT_EQ(PDFPageRangeParser::formatRanges({8, 1, 3, 2, 5, 7}), QStringLiteral("1-3, 5, 7-8"));
    EXPECT_EQ(PDFPageRangeParser::formatRanges({4}), QStringLiteral("4"));
    EXPECT_EQ(PDFPageRangeParser::formatRanges({}), QString());
    const QSet<qint64> selection{2, 3, 4, 9, 11, 12};
    EXPECT_EQ(PDFPageRangeParser::pages(PDFPageRangeParser::parse(PDFPageRangeParser::formatRanges(selection), 12)),
              selection);

    const struct {
        qint64 count, size;
        QString text;
    } chunks[] = {{7, 2, QStringLiteral("1-2, 3-4, 5-6, 7")},
                  {7, 5, QStringLiteral("1-5, 6-7")},
                  {1, 2, QStringLiteral("1")},
                  {5, 5, QStringLiteral("1-5")},
                  {4, 1, QStringLiteral("1, 2, 3, 4")}};
    // Seven pages in twos leave a short last piece, written as 7 and not 7-7.
    for (const auto& row : chunks)
        EXPECT_EQ(PDFPageRangeParser::chunks(row.count, row.size), row.text) << row.count << "/" << row.size;
}
