/*
 * Checks that each confirmation kind comes back unchanged from its raw value, that the text
 * "MemoryBoost" maps to no kind, and which settings key holds the junk-clean skip flag.
 */
#include "Features/Organization/SystemMonitor/MonitorActionConfirmationType.h"

#include <gtest/gtest.h>

TEST(MonitorActionConfirmationTest, KindsRoundTripTheirRawValues)
{
    for (MonitorActionConfirmationType type : MonitorActionConfirmation::allCases())
        EXPECT_EQ(MonitorActionConfirmation::fromRawValue(MonitorActionConfirmation::rawValue(type)), type);
    EXPECT_FALSE(MonitorActionConfirmation::fromRawValue(u"MemoryBoost").has_value());
    EXPECT_EQ(MonitorActionConfirmation::skipSettingKey(MonitorActionConfirmationType::JunkClean),
              QStringLiteral("mac.monitor.skipJunkCleanConfirmation"));
}
