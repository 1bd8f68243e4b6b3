/*
 * Checks the monitor service's figures against numbers worked out by hand. Most tests build a
 * Harness, set readings on its fake probe, move its clock and take a snapshot. The service keeps
 * state between snapshots (processor ticks, network counters with their time, speed histories), so
 * the order of the calls within a test decides the result. Two tests leave the fake aside: one
 * compares the real machine with command-line tools, the other points the Linux probe at a small
 * fixture tree.
 */
#include "Platform/SystemMonitor/SystemMonitorService.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/SystemMonitor/LinuxSystemProbe.h"

#include "FakeSystemProbe.h"
#include "FixtureTree.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Makes the parts fixed shares of the total so the tiers can be predicted: for 8,000,000,000 the
// slab, kernel stack and page tables are 80,000,000 each. Free is half of available, so mixing up
// the two shows in the used figure.
SystemProbe::MemoryReading memoryOf(quint64 total, quint64 available)
{
    SystemProbe::MemoryReading reading;
    reading.total = total;
    reading.free = available / 2;
    reading.available = available;
    reading.unreclaimableSlab = total / 100;
    reading.kernelStack = total / 100;
    reading.pageTables = total / 100;
    reading.compressed = total / 50;
    return reading;
}

// The service's clock is a lambda that captures this, so a Harness must stay where it was built; a
// moved one would still read the old object's clock. The service is declared last and so is
// destroyed before the value its clock reads.
struct Harness {
    std::shared_ptr<FakeSystemProbe> probe = std::make_shared<FakeSystemProbe>();
    qint64 clockMs = 1000000;
    std::unique_ptr<SystemMonitorService> service;

    Harness()
    {
        probe->memoryReadings = {memoryOf(8000000000ULL, 5000000000ULL)};
        service = std::make_unique<SystemMonitorService>(probe, QDir::tempPath(), [this] { return clockMs; });
    }
    // result() waits for the future, so a test can change the probe or the clock straight
    // afterwards without racing the fetch.
    SystemResourceSnapshot snapshot() { return service->fetchSnapshot().result(); }
};

TEST(SystemMonitorServiceTest, FirstSnapshotCarriesTheStartingFigures)
{
    Harness h;
    // The order is user, system, idle, nice. 160 of 960 ticks are busy, about 0.17, so the 0.15
    // below is a starting figure and not a ratio of these counters.
    h.probe->ticks = SystemProbe::CpuTicks{100, 50, 800, 10};
    const SystemResourceSnapshot s = h.snapshot();
    EXPECT_EQ(s.downloadBytesPerSec, 0.0);
    EXPECT_EQ(s.uploadBytesPerSec, 0.0);
    // 20 zeros stand in the history from the start, and this snapshot adds its own speed, also 0
    // for want of earlier counters.
    EXPECT_EQ(s.downloadSpeedHistory, QList<double>(21, 0.0));
    EXPECT_EQ(s.uploadSpeedHistory.size(), 21);
    EXPECT_DOUBLE_EQ(s.cpuLoadRatio, 0.15);
    EXPECT_FALSE(s.cpuMeasured) << "one sample has no load to measure yet";
    EXPECT_DOUBLE_EQ(s.cpuUserRatio, 0.08);
    EXPECT_DOUBLE_EQ(s.cpuSysRatio, 0.04);
    EXPECT_FALSE(s.battery) << "no battery is absent, never a record of zeros";
    EXPECT_FALSE(s.localIP);
    EXPECT_FALSE(s.primaryInterface.isEmpty());
}

TEST(SystemMonitorServiceTest, MemoryTiersAddUpAndFreeIsTheFreeTier)
{
    Harness h;
    const SystemResourceSnapshot s = h.snapshot();
    EXPECT_EQ(s.memoryTotalBytes, 8000000000ULL);
    EXPECT_EQ(s.memoryUsedBytes, 3000000000ULL) << "used is total less available, as free(1) counts it";
    EXPECT_EQ(s.memoryFreeBytes, s.memoryBreakdown.freeBytes);
    // Wired is slab plus kernel stack plus page tables, 3 x 80,000,000. The four tiers must add up
    // to the byte, so none may be counted twice.
    EXPECT_EQ(s.memoryBreakdown.wiredBytes, 240000000ULL);
    EXPECT_EQ(s.memoryBreakdown.compressedBytes, 160000000ULL);
    EXPECT_EQ(s.memoryBreakdown.appBytes + s.memoryBreakdown.wiredBytes + s.memoryBreakdown.compressedBytes
                  + s.memoryBreakdown.freeBytes,
              s.memoryTotalBytes);
    EXPECT_DOUBLE_EQ(s.memoryUsageRatio, 0.375);

    // Kernel memory beyond what is in use: used stays capped at the total.
    SystemProbe::MemoryReading odd = memoryOf(1000, 0);
    odd.unreclaimableSlab = 900;
    // With nothing available, the free tier is expected to be free plus inactive: 10 + 20 = 30.
    odd.free = 10;
    odd.inactive = 20;
    h.probe->memoryReadings = {odd};
    const SystemResourceSnapshot capped = h.snapshot();
    EXPECT_EQ(capped.memoryUsedBytes, 1000u);
    EXPECT_EQ(capped.memoryFreeBytes, 30u);
    EXPECT_EQ(capped.memoryBreakdown.freeBytes, 30u);
}

TEST(SystemMonitorServiceTest, FallbacksForUnreadableStatistics)
{
    Harness h;
    h.probe->memoryReadings.clear();
    const SystemResourceSnapshot s = h.snapshot();
    ASSERT_GT(s.memoryTotalBytes, 0u);
    // Taken from the snapshot itself, so the checks hold for whatever size the service falls back
    // to.
    const quint64 total = s.memoryTotalBytes;
    EXPECT_DOUBLE_EQ(s.memoryUsageRatio, 0.7);
    EXPECT_EQ(s.memoryUsedBytes, total * 7 / 10);
    // Used is split 60/20/20 and the rest is free: a total of 1000 gives 700 used, then 420, 140,
    // 140 and 300. Each division truncates, so regrouping the operations can shift a figure.
    EXPECT_EQ(s.memoryBreakdown,
              (MemoryBreakdown{total * 7 / 10 * 6 / 10, total * 7 / 50, total * 7 / 50, total - total * 7 / 10}));
    EXPECT_EQ(s.diskTotalBytes, 500000000000);
    EXPECT_EQ(s.diskUsedBytes, 350000000000);
    EXPECT_DOUBLE_EQ(s.diskUsageRatio, 0.7);
    // Without ticks the load is 0.12, not the 0.15 that a first sample gives.
    EXPECT_DOUBLE_EQ(s.cpuLoadRatio, 0.12);
    EXPECT_FALSE(s.memoryMeasured) << "a stand-in figure is marked, so a report can leave it out";
    EXPECT_FALSE(s.diskMeasured);
    EXPECT_FALSE(s.cpuMeasured);
}

TEST(SystemMonitorServiceTest, ProcessorLoadBetweenSamples)
{
    Harness h;
    h.probe->ticks = SystemProbe::CpuTicks{100, 100, 100, 100};
    // Sets the baseline; a measured load needs two samples.
    h.snapshot();
    h.probe->ticks = SystemProbe::CpuTicks{130, 110, 150, 110}; // +30 user, +10 sys, +50 idle, +10 nice
    SystemResourceSnapshot s = h.snapshot();
    // 100 ticks passed, 50 of them idle. Nice time counts as user time: (30 + 10) / 100 = 0.4.
    EXPECT_DOUBLE_EQ(s.cpuLoadRatio, 0.5);
    EXPECT_TRUE(s.cpuMeasured);
    EXPECT_TRUE(s.memoryMeasured);
    EXPECT_DOUBLE_EQ(s.cpuUserRatio, 0.4);
    EXPECT_DOUBLE_EQ(s.cpuSysRatio, 0.1);

    s = h.snapshot(); // no tick passed: 0.15 with the shares of the sample before
    EXPECT_DOUBLE_EQ(s.cpuLoadRatio, 0.15);
    EXPECT_DOUBLE_EQ(s.cpuUserRatio, 0.4);

    h.probe->ticks = SystemProbe::CpuTicks{0, 0, 1000, 0}; // counters reset: never negative
    s = h.snapshot();
    // User, system and nice fell, so their differences count as 0 and only idle grew. The load
    // would be 0, but it and the system share are reported as 0.01 at the least.
    EXPECT_DOUBLE_EQ(s.cpuLoadRatio, 0.01);
    EXPECT_DOUBLE_EQ(s.cpuSysRatio, 0.01);
}

TEST(SystemMonitorServiceTest, SpeedsFromInterfacesThatComeAndGo)
{
    Harness h;
    using Counters = QList<SystemProbe::InterfaceCounters>;
    // An entry is name, bytes received, bytes sent. This snapshot only sets the baseline.
    h.probe->counters = Counters{{QStringLiteral("eth0"), 1000, 500}};
    h.snapshot();

    h.clockMs += 2000;
    h.probe->counters = Counters{{QStringLiteral("eth0"), 5000, 1500}, {QStringLiteral("wg0"), 9000000000ULL, 10}};
    SystemResourceSnapshot s = h.snapshot();
    // Only eth0 was there before, so its growth alone counts: (5000 - 1000) / 2 s = 2000 down and
    // (1500 - 500) / 2 s = 500 up. The running total still includes wg0.
    EXPECT_DOUBLE_EQ(s.downloadBytesPerSec, 2000.0) << "a new interface's past traffic is not this interval's";
    EXPECT_DOUBLE_EQ(s.uploadBytesPerSec, 500.0);
    EXPECT_EQ(s.totalInBytes, 9000005000ULL);

    h.clockMs += 1000;
    h.probe->counters = Counters{{QStringLiteral("eth0"), 6000, 1500}}; // wg0 vanished
    s = h.snapshot();
    EXPECT_DOUBLE_EQ(s.downloadBytesPerSec, 1000.0);
    EXPECT_DOUBLE_EQ(s.uploadBytesPerSec, 0.0);

    h.clockMs += 1000;
    h.probe->counters = Counters{{QStringLiteral("eth0"), 10, 10}}; // recreated under the same name
    s = h.snapshot();
    // 10 is below the previous 6000, so the growth is taken as 0 instead of a negative or wrapped
    // number.
    EXPECT_DOUBLE_EQ(s.downloadBytesPerSec, 0.0);

    // A clock that runs backwards gives 0 and keeps the old baseline.
    h.clockMs -= 5000;
    h.probe->counters = Counters{{QStringLiteral("eth0"), 4010, 10}};
    s = h.snapshot();
    EXPECT_DOUBLE_EQ(s.downloadBytesPerSec, 0.0);
    h.clockMs += 9000; // 4 s after the kept baseline
    // The kept baseline holds 10 bytes, so the speed is (4010 - 10) / 4 s = 1000. Had the snapshot
    // before replaced it, there would be no growth left and the speed would be 0.
    s = h.snapshot();
    EXPECT_DOUBLE_EQ(s.downloadBytesPerSec, 1000.0);
}

TEST(SystemMonitorServiceTest, HistoriesGrowToThirtyNewestLast)
{
    Harness h;
    using Counters = QList<SystemProbe::InterfaceCounters>;
    // Twelve rounds run past the limit: the size reaches 30 at i = 9 and stays there for i = 10
    // and 11.
    for (int i = 0; i < 12; ++i) {
        h.probe->counters = Counters{{QStringLiteral("eth0"), quint64(i) * 1000, 0}};
        const SystemResourceSnapshot s = h.snapshot();
        EXPECT_EQ(s.downloadSpeedHistory.size(), std::min(21 + i, 30));
        EXPECT_EQ(s.downloadSpeedHistory.last(), s.downloadBytesPerSec);
        h.clockMs += 1000;
    }
}

TEST(SystemMonitorServiceTest, LocalAddressOfTheDefaultRoute)
{
    Harness h;
    using Addresses = QList<SystemProbe::InterfaceAddress>;
    // The last field marks a wireless interface and decides between the Wi-Fi and Ethernet labels.
    // The route's interface stands last, so simply taking the first usable address would give
    // docker0 and fail.
    h.probe->addresses = Addresses{{QStringLiteral("lo"), QStringLiteral("127.0.0.1"), false},
                                   {QStringLiteral("docker0"), QStringLiteral("172.17.0.1"), false},
                                   {QStringLiteral("wlp2s0"), QStringLiteral("192.168.1.20"), true}};
    h.probe->routeInterface = QStringLiteral("wlp2s0");
    SystemResourceSnapshot s = h.snapshot();
    EXPECT_EQ(s.localIP, std::optional<QString>(QStringLiteral("192.168.1.20")));
    EXPECT_EQ(s.primaryInterface, QStringLiteral("Wi-Fi (wlp2s0)"));

    h.probe->routeInterface.clear(); // no default route: the first usable address
    s = h.snapshot();
    EXPECT_EQ(s.localIP, std::optional<QString>(QStringLiteral("172.17.0.1")));
    EXPECT_EQ(s.primaryInterface, QStringLiteral("Ethernet (docker0)"));

    // 169.254.x.x is link-local and does not count as usable, yet the interface label must still
    // have some text.
    h.probe->addresses = Addresses{{QStringLiteral("eth0"), QStringLiteral("169.254.3.3"), false}};
    s = h.snapshot();
    EXPECT_FALSE(s.localIP);
    EXPECT_FALSE(s.primaryInterface.isEmpty());
}

TEST(SystemMonitorServiceTest, BatteryStates)
{
    Harness h;
    SystemProbe::PowerReading reading;
    reading.status = QStringLiteral("Charging");
    reading.wearRatio = 0.95;
    h.probe->power = reading;
    // The fallback's capacity of -1 makes a missing battery fail the check for 100.
    const BatteryPowerInfo charging =
        h.snapshot().battery.value_or(BatteryPowerInfo{-1, false, false, false, {}, false});
    EXPECT_EQ(charging.capacity, 100) << "missing capacity";
    EXPECT_TRUE(charging.isCharging);
    EXPECT_TRUE(charging.isACPowered) << "no mains supply listed: charging means external power";
    EXPECT_EQ(charging.condition, QStringLiteral("状态良好"));

    reading.status = QStringLiteral("Full");
    reading.capacity = 100;
    // An explicit offline supply must be believed; external power is inferred from the status only
    // when no supply is listed.
    reading.externalPowerOnline = false;
    // The wear ratio is still 0.95, so the health word alone must bring the advice to service the
    // battery.
    reading.health = QStringLiteral("Dead");
    h.probe->power = reading;
    const BatteryPowerInfo full = h.snapshot().battery.value_or(BatteryPowerInfo{});
    EXPECT_TRUE(full.isCharged);
    EXPECT_FALSE(full.isACPowered);
    EXPECT_EQ(full.condition, QStringLiteral("建议维护"));

    reading.health.clear();
    reading.wearRatio = 0.7;
    h.probe->power = reading;
    EXPECT_EQ(h.snapshot().battery.value_or(BatteryPowerInfo{}).condition, QStringLiteral("建议维护"))
        << "worn below 80 %";
}

TEST(SystemMonitorServiceTest, BoostReportsOnlyADropInUsedMemory)
{
    Harness h;
    // The readings stand for memory before and after the boost. Used falls from 3,000,000,000 to
    // 2,900,000,000, so 100,000,000 bytes are reported.
    h.probe->memoryReadings = {memoryOf(8000000000ULL, 5000000000ULL), memoryOf(8000000000ULL, 5100000000ULL)};
    EXPECT_EQ(h.service->executeTurboMemoryBoost().result(), 100000000);
    h.probe->memoryReadings = {memoryOf(8000000000ULL, 5000000000ULL), memoryOf(8000000000ULL, 4000000000ULL)};
    EXPECT_EQ(h.service->purgeInactiveMemory().result(), 0) << "a rise is never negative";
}

// This machine, compared with free(1), df(1) and ps(1).
QString run(const QString& program, const QStringList& arguments)
{
    // An empty string stands for a missing program, a timeout and a failed exit alike, so callers
    // need one check. A process still running after the timeout is killed when the QProcess is
    // destroyed.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return {};
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(RealWait::ceilingMs) || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

TEST(SystemMonitorServiceTest, LiveFiguresAgreeWithTheSystemTools)
{
    const QString free = run(QStringLiteral("free"), {QStringLiteral("-b")});
    const QString df = run(QStringLiteral("df"), {QStringLiteral("-B1"), QDir::homePath()});
    const QString ps = run(QStringLiteral("ps"), {QStringLiteral("-e"), QStringLiteral("--no-headers")});
    if (free.isEmpty() || df.isEmpty() || ps.isEmpty())
        GTEST_SKIP() << "free, df or ps is missing";

    SystemMonitorService service;
    const SystemResourceSnapshot s = service.fetchSnapshot().result();
    const QString freeAfter = run(QStringLiteral("free"), {QStringLiteral("-b")});

    // Memory moves while the rest of the suite runs: ours must lie between free(1) just before and just after.
    const auto memoryRow = [](const QString& output) {
        // Row 0 is the header. simplified() collapses the padding, so the split gives the label at
        // 0, total at 1, used at 2 and available at 6.
        return output.split(QLatin1Char('\n')).value(1).simplified().split(QLatin1Char(' '));
    };
    const QStringList mem = memoryRow(free), memAfter = memoryRow(freeAfter);
    const double total = mem.value(1).toDouble();
    const auto between = [total](double ours, double a, double b) {
        // Widens the range by 2 % of all memory on both sides, 320 MB on a 16 GB machine.
        return ours >= std::min(a, b) - total * 0.02 && ours <= std::max(a, b) + total * 0.02;
    };
    EXPECT_DOUBLE_EQ(double(s.memoryTotalBytes), total);
    EXPECT_TRUE(between(double(s.memoryUsedBytes), mem.value(2).toDouble(), memAfter.value(2).toDouble()))
        << s.memoryUsedBytes << " used; free(1) said " << mem.value(2).toStdString() << " then "
        << memAfter.value(2).toStdString();
    // The match is the available column, not the free one, which leaves out memory the kernel can
    // reclaim.
    EXPECT_TRUE(between(double(s.memoryFreeBytes), mem.value(6).toDouble(), memAfter.value(6).toDouble()))
        << s.memoryFreeBytes << " available; free(1) said " << mem.value(6).toStdString() << " then "
        << memAfter.value(6).toStdString();

    const QStringList disk = df.split(QLatin1Char('\n')).value(1).simplified().split(QLatin1Char(' '));
    // Column 1 is the size, which must match exactly; column 3 is the available space, which moves
    // as other programs write.
    EXPECT_EQ(s.diskTotalBytes, disk.value(1).toLongLong());
    EXPECT_NEAR(double(s.diskFreeBytes), disk.value(3).toDouble(), 256.0 * 1024 * 1024);

    // Other programs start and stop between the two reads (the suite itself runs in parallel), so our
    // count is held between a ps run just before and one just after; a few tries ride out a burst.
    const LinuxSystemProbe probe;
    const auto psCount = [] {
        // The output ends with a newline; without SkipEmptyParts the empty tail would count as a
        // process.
        return run(QStringLiteral("ps"), {QStringLiteral("-e"), QStringLiteral("--no-headers")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .size();
    };
    qsizetype ours = 0, before = 0, after = 0;
    bool agrees = false;
    for (int attempt = 0; attempt < 5 && !agrees; ++attempt) {
        before = psCount();
        ours = probe.processes().size();
        after = psCount();
        // Ten per cent but at least 5: 300 processes allow 30 either way, 20 allow 5.
        const double slack = std::max(5.0, std::max(before, after) * 0.1);
        agrees = ours >= std::min(before, after) - slack && ours <= std::max(before, after) + slack;
    }
    EXPECT_TRUE(agrees) << "ours " << ours << ", ps before " << before << ", after " << after;
    // The equals sign drops the header, leaving a bare number in KiB, hence the factor 1024 below.
    const QString ownRss = run(QStringLiteral("ps"), {QStringLiteral("-o"), QStringLiteral("rss="),
                                                      QStringLiteral("-p"), QString::number(::getpid())});
    for (const SystemProbe::ProcessReading& reading : probe.processes()) {
        if (reading.pid == ::getpid()) {
            EXPECT_NEAR(double(reading.residentBytes), ownRss.trimmed().toDouble() * 1024, 32.0 * 1024 * 1024);
        }
    }
    EXPECT_LE(s.topProcesses.size(), 35);
}

TEST(SystemMonitorServiceTest, HardwareInfoOfThisMachine)
{
    // What these three files do not cover must come out as neutral text: an unknown model and
    // plain Linux.
    FixtureTree tree;
    tree.write(QStringLiteral("/proc/cpuinfo"),
               "processor\t: 0\nphysical id\t: 0\ncore id\t: 0\nmodel name\t: Test CPU\n"
               "processor\t: 1\nphysical id\t: 0\ncore id\t: 0\nmodel name\t: Test CPU\n");
    tree.write(QStringLiteral("/proc/meminfo"), "MemTotal: 16777216 kB\nMemFree: 1 kB\n");
    tree.write(QStringLiteral("/proc/self/mounts"), "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /srv btrfs rw 0 0\n");
    SystemMonitorService service(std::make_shared<LinuxSystemProbe>(tree.root()), QDir::homePath());
    const SystemHardwareInfo info = service.fetchHardwareInfo().result();
    // Both processors share physical id 0 and core id 0, so they are two threads of one core.
    EXPECT_EQ(info.coreCount, 2);
    EXPECT_EQ(info.physicalCoreCount, 1);
    EXPECT_EQ(info.physicalMemoryBytes, 17179869184ULL);
    EXPECT_EQ(info.chipName, QStringLiteral("Test CPU"));
    EXPECT_EQ(info.modelName, AppLocalization::string(QStringLiteral("hardware.unknown-model")));
    // The file system mounted at / is wanted; the btrfs line catches a pick of the wrong mount.
    EXPECT_EQ(info.storageDescription, QStringLiteral("ext4 file system"));
    EXPECT_EQ(info.osVersion, QStringLiteral("Linux"));
}

} // namespace

TEST(SystemMonitorServiceTest, ASummaryReadsNoProcessesAndLeavesTheDetailsEmpty)
{
    Harness h;
    h.probe->processList = {{42, QStringLiteral("editor"), 50000000, 1000, {}}};
    SystemProbe::PowerReading battery;
    battery.status = QStringLiteral("Charging");
    h.probe->power = battery;
    h.probe->uptime = 3600;
    // Taken first to show that the probe has a process, a battery and an uptime to offer;
    // otherwise the summary's empty fields would prove nothing.
    const SystemResourceSnapshot full = h.snapshot();
    ASSERT_EQ(full.topProcesses.size(), 1);
    EXPECT_TRUE(full.battery.has_value());
    EXPECT_FALSE(full.uptimeString.isEmpty());

    const SystemResourceSnapshot summary = h.service->fetchSummary().result();
    EXPECT_TRUE(summary.topProcesses.isEmpty());
    EXPECT_FALSE(summary.battery.has_value());
    EXPECT_TRUE(summary.uptimeString.isEmpty());
    EXPECT_EQ(summary.memoryTotalBytes, full.memoryTotalBytes);
    EXPECT_EQ(summary.memoryMeasured, full.memoryMeasured);
    EXPECT_EQ(summary.diskTotalBytes, full.diskTotalBytes);
    // A summary adds an entry to the same speed history that full snapshots use, so 21 becomes 22.
    EXPECT_EQ(summary.downloadSpeedHistory.size(), full.downloadSpeedHistory.size() + 1);
}
