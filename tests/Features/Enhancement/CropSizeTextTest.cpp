/*
 * Pins down how typed crop sizes are read as whole or decimal numbers and how doubles become
 * 64-bit integers. Input that does not parse, or a value the type cannot hold, gives an empty
 * optional instead of a clamped or wrapped number.
 */
#include "Features/Enhancement/CropSizeText.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(CropSizeTextTest, ReadsTypedSizes)
{
    struct Row {
        const char16_t* text;
        std::optional<qint64> integer;
        std::optional<double> decimal;
    };
    // Each text goes through both readers, since one may accept what the other refuses: 12.5 and
    // 1e3 are decimals but not integers, while spaces and full-width digits fail both.
    const Row rows[] = {
        {u"+0100", 100, 100.0},
        {u"-5", -5, -5.0},
        {u"0", 0, 0.0},
        {u"12.5", std::nullopt, 12.5},
        {u" 800", std::nullopt, std::nullopt},
        {u"800 ", std::nullopt, std::nullopt},
        {u"８００", std::nullopt, std::nullopt},
        {u"1e3", std::nullopt, 1000.0},
        {u"1e300", std::nullopt, 1e300},
        {u"1e400", std::nullopt, std::nullopt},
        {u"inf", std::nullopt, std::nullopt},
        {u"nan", std::nullopt, std::nullopt},
        {u"", std::nullopt, std::nullopt},
        {u"+", std::nullopt, std::nullopt},
        {u".", std::nullopt, std::nullopt},
        {u"9223372036854775807", std::numeric_limits<qint64>::max(), 9223372036854775807.0},
        {u"12345678901234567890", std::nullopt, 12345678901234567890.0}, // 20 digits: beyond 64 bits
    };
    for (const Row& row : rows) {
        const QString text = QString::fromUtf16(row.text);
        EXPECT_EQ(CropSizeText::integer(text), row.integer) << text.toStdString();
        EXPECT_EQ(CropSizeText::decimal(text), row.decimal) << text.toStdString();
    }
}

TEST(CropSizeTextTest, WholeNumbersOnlyWithin64Bits)
{
    // Halves round away from zero, and truncation drops the fraction towards zero on both sides.
    EXPECT_EQ(CropSizeText::rounded(607.5), 608);
    EXPECT_EQ(CropSizeText::rounded(-0.5), -1);
    EXPECT_EQ(CropSizeText::truncated(12.9), 12);
    EXPECT_EQ(CropSizeText::truncated(-12.9), -12);
    // 9223372036854775808.0 is 2 to the power 63, one more than the largest qint64.
    for (const double value : {1e300, -1e300, 9223372036854775808.0, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(CropSizeText::rounded(value).has_value()) << value;
        EXPECT_FALSE(CropSizeText::truncated(value).has_value()) << value;
    }
}

} // namespace
