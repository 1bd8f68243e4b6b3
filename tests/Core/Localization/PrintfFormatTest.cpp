/*
 * Checks PrintfFormat::format, which fills a printf-like pattern from a list of QVariant values
 * and writes decimals in the manner of a locale. A specification it cannot fill or will not accept
 * stays in the result as written, so a faulty pattern remains visible.
 */
#include "Core/Localization/PrintfFormat.h"

#include <gtest/gtest.h>

TEST(PrintfFormat, ConversionsUsedByTheTables)
{
    const QLocale en(QStringLiteral("en_US"));
    struct Case {
        const char* pattern;
        QVariantList args;
        const char* expected;
    };
    // `qint64(1) << 40` needs more than 32 bits and shows that %lld keeps the full width. 2.5
    // under "%.0f" is an exact tie and goes to the even 2. A position may be used twice, as in
    // "%1$d/%1$d".
    const Case cases[] = {
        {"%@ and %@", {QStringLiteral("A"), QStringLiteral("B")}, "A and B"},
        {"%d of %d", {3, 10}, "3 of 10"},
        {"%ld / %lld / %lu", {qint64(-5), qint64(1) << 40, 7u}, "-5 / 1099511627776 / 7"},
        {"%.1f%%", {12.345}, "12.3%"},
        {"%.0f", {2.5}, "2"},
        {"%f", {1.5}, "1.500000"},
        {"%2$@ before %1$@", {QStringLiteral("one"), QStringLiteral("two")}, "two before one"},
        {"%1$d/%1$d", {4}, "4/4"},
        {"%03d|%-4d|%4d", {7, 7, 7}, "007|7   |   7"},
        {"%+d", {5}, "+5"},
        {"%s", {QStringLiteral("text")}, "text"},
        {"%x %X", {255, 255}, "ff FF"},
        {"%@", {42}, "42"},
        {"100%", {}, "100%"},
        {"%d and %d", {1}, "1 and %d"}, // missing argument stays as written
        {"no conversions", {1}, "no conversions"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintfFormat::format(QString::fromUtf8(c.pattern), c.args, en), QString::fromUtf8(c.expected))
            << c.pattern;
}

// Only the decimal separator follows the locale: 12345 stays "12345" and gets no German grouping
// point.
TEST(PrintfFormat, DecimalSeparatorFollowsTheLocale)
{
    EXPECT_EQ(PrintfFormat::format(QStringLiteral("%.2f"), {3.14159}, QLocale(QStringLiteral("de_DE"))), u"3,14");
    EXPECT_EQ(PrintfFormat::format(QStringLiteral("%@"), {0.5}, QLocale(QStringLiteral("fr_FR"))), u"0,5");
    EXPECT_EQ(PrintfFormat::format(QStringLiteral("%d"), {12345}, QLocale(QStringLiteral("de_DE"))), u"12345");
}

// Width and precision are accepted up to 4096: 4097 is refused, 4096 works. For integers the
// precision is the least number of digits, so 7 under ".5" gives "00007".
TEST(PrintfFormat, HugeOrZeroNumbersInASpecificationLeaveItAsWritten)
{
    const QLocale en(QStringLiteral("en_US"));
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // Numbers that overflow int, that would build strings of millions of characters, or a
    // position counted from 0: none is a specification the tables could mean.
    const Case cases[] = {
        {"%99999999999$@", "%99999999999$@"},
        {"%2147483648$d!", "%2147483648$d!"},
        {"%0$@", "%0$@"},
        {"[%200000000d]", "[%200000000d]"},
        {"%4097@", "%4097@"},
        {"%99999999999999999999d", "%99999999999999999999d"},
        {"%.2147483648f", "%.2147483648f"},
        {"%.4097s", "%.4097s"},
        {"%2$4097d %1$@", "%2$4097d 7"}, // the next conversion still takes its argument
        {"%1$.5d", "00007"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintfFormat::format(QString::fromUtf8(c.pattern), {7, 8}, en), QString::fromUtf8(c.expected))
            << c.pattern;
    // At the limit the specification still works.
    EXPECT_EQ(PrintfFormat::format(QStringLiteral("%4096d"), {7}, en).size(), 4096);
    // One third has the digit 0, the separator and 4096 decimals: 4098 characters.
    const QString precise = PrintfFormat::format(QStringLiteral("%.4096f"), {1.0 / 3}, en);
    EXPECT_EQ(precise.size(), 4098) << "a long precision is not cut short";
}
