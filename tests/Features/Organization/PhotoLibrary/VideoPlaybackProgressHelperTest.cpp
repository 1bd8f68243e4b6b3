/*
 * Checks that a playback time in seconds becomes a clock text, with hours shown only from one hour
 * on and negative or non-finite times shown as zero.
 */
#include "Features/Organization/PhotoLibrary/VideoPlaybackProgressHelper.h"

#include <gtest/gtest.h>

#include <limits>

TEST(VideoPlaybackProgressHelperTest, FormatsMinutesThenHoursRoundingHalvesUp)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "00:00"},       {-0.0, "00:00"},     {0.49, "00:00"},       {59.4, "00:59"},
        {59.5, "01:00"},    {61, "01:01"},       {3599.4, "59:59"},     {3599.5, "01:00:00"},
        {3661, "01:01:01"}, {86400, "24:00:00"}, {360000, "100:00:00"}, {-1, "00:00"},
        {-0.4, "00:00"},    {inf, "00:00"},      {-inf, "00:00"},       {nan, "00:00"},
    };
    // Rounding comes before the choice of format: 3599.5 becomes 3600 and so gets an hours field,
    // while 3599.4 stays at 59:59.
    for (const auto& c : cases)
        EXPECT_EQ(VideoPlaybackProgressHelper::formatTime(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}
