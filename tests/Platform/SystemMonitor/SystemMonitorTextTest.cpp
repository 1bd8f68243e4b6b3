/*
 * Pins the exact wording and rounding of the texts the system monitor shows: speeds, uptime,
 * latency, temperature and hardware names. The text functions take no language argument and follow
 * the one set through TestEnvironment, so a test that expects translated words sets the language
 * before it calls them. Many cases sit right at the limit between two wordings, where a changed
 * comparison or rounding shows up.
 */
#include "Platform/SystemMonitor/HardwareInfo.h"
#include "Platform/SystemMonitor/SystemMonitorText.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemMonitorTextTest, FormatSpeed)
{
    // The unit is chosen before rounding: 1023.6 is below 1024 and stays in bytes though it prints
    // as 1024, and 1048575 / 1024 = 1023.999 prints as 1024.0 KB/s instead of moving up to MB/s.
    const struct {
        double speed;
        const char* text;
    } cases[] = {{0, "0 B/s"},       {1023, "1023 B/s"},       {1023.6, "1024 B/s"},  {1024, "1.0 KB/s"},
                 {1536, "1.5 KB/s"}, {1048575, "1024.0 KB/s"}, {1048576, "1.0 MB/s"}, {52428800, "50.0 MB/s"}};
    for (const auto& c : cases)
        EXPECT_EQ(SystemMonitorText::formatSpeed(c.speed), QString::fromUtf8(c.text)) << c.speed;
}

TEST(SystemMonitorTextTest, UptimeAndLatency)
{
    TestEnvironment::useLanguage(QStringLiteral("zh-Hans"));
    // Less than a minute still reads as 1 minute. At most two units are shown, so the 7 seconds
    // and the 59 seconds below are dropped.
    EXPECT_EQ(SystemMonitorText::uptime(59), QStringLiteral("1分钟"));
    EXPECT_EQ(SystemMonitorText::uptime(3 * 3600 + 5 * 60 + 7), QStringLiteral("3小时 5分钟"));
    EXPECT_EQ(SystemMonitorText::uptime(2 * 86400 + 4 * 3600 + 59), QStringLiteral("2天 4小时"));
    // Below 50 ms is excellent, 50 to 119 is good and 120 is slow, so a limit belongs to the
    // slower band. A missing latency reads as a connection fault.
    EXPECT_EQ(SystemMonitorText::speedTestResult(49), QStringLiteral("延迟 49 ms (极佳)"));
    EXPECT_EQ(SystemMonitorText::speedTestResult(50), QStringLiteral("延迟 50 ms (良好)"));
    EXPECT_EQ(SystemMonitorText::speedTestResult(119), QStringLiteral("延迟 119 ms (良好)"));
    EXPECT_EQ(SystemMonitorText::speedTestResult(120), QStringLiteral("延迟 120 ms (稍慢)"));
    EXPECT_EQ(SystemMonitorText::speedTestResult(std::nullopt), QStringLiteral("外网连接异常"));
    EXPECT_EQ(SystemMonitorText::thermal(SystemProbe::ThermalState::Nominal), QStringLiteral("清凉稳定"));
    EXPECT_EQ(SystemMonitorText::thermal(SystemProbe::ThermalState::Serious), QStringLiteral("温度偏高"));
    EXPECT_EQ(SystemMonitorText::thermal(SystemProbe::ThermalState::Unknown), QStringLiteral("正常"));
}

// Durations read in the chosen language; English tells one unit from many.
TEST(SystemMonitorTextTest, UptimeFollowsTheLanguage)
{
    // In English only the day takes a plural here; min and hr stay the same for one and many.
    const struct {
        const char* language;
        qint64 seconds;
        const char* text;
    } cases[] = {
        {"en", 59, "1 min"},
        {"en", 45 * 60, "45 min"},
        {"en", 3600 + 60, "1 hr 1 min"},
        {"en", 86400 + 3600, "1 day 1 hr"},
        {"en", 2 * 86400 + 4 * 3600, "2 days 4 hr"},
        {"zh-Hant", 45 * 60, "45分鐘"},
        {"zh-Hant", 2 * 86400 + 4 * 3600, "2天 4小時"},
        {"zh-Hans", 3 * 3600 + 5 * 60, "3小时 5分钟"},
    };
    for (const auto& c : cases) {
        TestEnvironment::useLanguage(QString::fromUtf8(c.language));
        EXPECT_EQ(SystemMonitorText::uptime(c.seconds), QString::fromUtf8(c.text)) << c.language << " " << c.seconds;
    }
    TestEnvironment::useLanguage(QStringLiteral("en"));
    EXPECT_EQ(SystemMonitorText::speedTestResult(42), QStringLiteral("Latency 42 ms (excellent)"));
    TestEnvironment::useLanguage(QStringLiteral("zh-Hant"));
    EXPECT_EQ(SystemMonitorText::speedTestResult(42), QStringLiteral("延遲 42 ms (極佳)"));
}

TEST(SystemMonitorTextTest, HardwareTiles)
{
    TestEnvironment::useLanguage(QStringLiteral("zh-Hans"));
    SystemHardwareInfo info;
    info.coreCount = 8;
    info.physicalCoreCount = 4;
    // One byte short of 24 x 1073741824 = 25769803776, so 23 GB shows that the size is cut to
    // whole units, not rounded.
    info.physicalMemoryBytes = 25769803775ULL;
    // The description is worded in the language set at this moment, so useLanguage has to come
    // first.
    info.storageDescription = HardwareInfo::storageDescription(QStringLiteral("btrfs"));
    EXPECT_EQ(SystemMonitorText::coreCount(info), QStringLiteral("4 物理核心"));
    EXPECT_EQ(SystemMonitorText::physicalMemory(info), QStringLiteral("23 GB"));
    EXPECT_EQ(SystemMonitorText::storage(info), QStringLiteral("btrfs 文件系统"));

    TestEnvironment::useLanguage(QStringLiteral("en"));
    EXPECT_EQ(SystemMonitorText::coreCount(info), QStringLiteral("4 physical cores"));
    info.physicalCoreCount = 1;
    EXPECT_EQ(SystemMonitorText::coreCount(info), QStringLiteral("1 physical core"));
    EXPECT_EQ(HardwareInfo::storageDescription(QStringLiteral("btrfs")), QStringLiteral("btrfs file system"));
}

TEST(SystemMonitorTextTest, ModelNames)
{
    TestEnvironment::useLanguage(QStringLiteral("zh-Hans"));
    // The identifiers overlap: MacBookPro18,3 must meet its own family before the bare Mac rule
    // that names Mac14,2. Others read as vendor (identifier), or as whichever of the two is there;
    // a blank counts as missing.
    const struct {
        const char* identifier;
        const char* vendor;
        const char* name;
    } cases[] = {
        {"MacBookPro18,3", "Apple Inc.", "MacBook Pro (MacBookPro18,3)"},
        {"MacBookAir10,1", "Apple Inc.", "MacBook Air (MacBookAir10,1)"},
        {"Macmini9,1", "", "Mac mini (Macmini9,1)"},
        {"MacStudio1,1", "", "Mac Studio (MacStudio1,1)"},
        {"MacPro7,1", "", "Mac Pro (MacPro7,1)"},
        {"iMac21,1", "", "iMac (iMac21,1)"},
        {"Mac14,2", "", "Apple Silicon Mac (Mac14,2)"},
        {"20XW", "LENOVO", "LENOVO (20XW)"},
        {"Standard PC", "", "Standard PC"},
        {"", "LENOVO", "LENOVO"},
        {" ", "", "电脑"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HardwareInfo::modelName(QString::fromUtf8(c.identifier), QString::fromUtf8(c.vendor)),
                  QString::fromUtf8(c.name));
    EXPECT_EQ(HardwareInfo::chipName(QStringLiteral("  AMD Ryzen 7\n")), QStringLiteral("AMD Ryzen 7"));
    // Nothing read: neutral words, true on any machine.
    EXPECT_EQ(HardwareInfo::chipName(QStringLiteral(" ")), QStringLiteral("处理器"));
    TestEnvironment::useLanguage(QStringLiteral("en"));
    EXPECT_EQ(HardwareInfo::modelName({}, {}), QStringLiteral("Computer"));
    EXPECT_EQ(HardwareInfo::chipName({}), QStringLiteral("Processor"));
}

} // namespace
