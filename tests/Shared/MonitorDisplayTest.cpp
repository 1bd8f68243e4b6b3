/*
 * Checks the figures, texts and shapes of the monitor page without drawing any widget. Wave tests
 * turn lists of speeds into points and paths, while card tests turn a resource snapshot or battery
 * state into finished titles, values and ring ratios. The rest covers bar widths, process order
 * and the boost message. Tests that compare translated text set the language before they build the
 * cards, because a card holds its text ready composed.
 */
#include "Shared/MonitorDisplay.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(MonitorDisplayTest, WavePointsSpanTheChartAndScaleEachListOnItsOwn)
{
    struct Case {
        QList<double> speeds;
        // `firstY` and `peakY` are compared with the first and last point, so each list must start
        // at its lowest speed and end at its peak.
        double firstY;
        double peakY;
    };
    // Chart 100 x 52: zero sits 2 px above the bottom (y 50), a peak at or above 1 KiB/s 4 px
    // below the top (y 4); a peak under 1 KiB/s is drawn against 1 KiB/s.
    const QList<Case> cases{
        {QList<double>(21, 0.0), 50.0, 50.0},
        {{0, 5000}, 50.0, 4.0},
        {{0, 2000}, 50.0, 4.0},
        {{0, 2000000}, 50.0, 4.0},
        {{0, 1000}, 50.0, 52.0 - (1000.0 / 1024.0) * 46.0 - 2.0},
    };
    for (const Case& c : cases) {
        const QList<QPointF> points = MonitorDisplay::wavePoints(c.speeds, 100, 52);
        ASSERT_EQ(points.size(), c.speeds.size());
        EXPECT_DOUBLE_EQ(points.first().x(), 0.0);
        EXPECT_DOUBLE_EQ(points.last().x(), 100.0);
        EXPECT_DOUBLE_EQ(points.first().y(), c.firstY);
        EXPECT_DOUBLE_EQ(points.last().y(), c.peakY);
    }
    // No samples give no points, and a single sample cannot span the chart, so both the area and
    // the line stay empty.
    EXPECT_TRUE(MonitorDisplay::wavePoints({}, 100, 52).isEmpty());
    EXPECT_TRUE(MonitorDisplay::wavePath({42.0}, 100, 52).isEmpty());
    EXPECT_TRUE(MonitorDisplay::waveStroke({42.0}, 100, 52).isEmpty());
}

TEST(MonitorDisplayTest, WaveAreaReachesTheBottomEdgeAndTheLineDoesNot)
{
    const QList<double> zeros(21, 0.0);
    const QPainterPath area = MonitorDisplay::wavePath(zeros, 200, 52);
    // A fresh history draws a band 2 px high along the bottom.
    EXPECT_DOUBLE_EQ(area.boundingRect().top(), 50.0);
    // The area is closed down to the chart's edge at 52, although its points lie at 50.
    EXPECT_DOUBLE_EQ(area.boundingRect().bottom(), 52.0);
    EXPECT_DOUBLE_EQ(area.boundingRect().width(), 200.0);

    const QPainterPath line = MonitorDisplay::waveStroke({0, 3000, 1500}, 200, 52);
    // Three samples give one move and two straight segments; a curve would add more elements.
    ASSERT_EQ(line.elementCount(), 3);
    EXPECT_EQ(line.elementAt(0).type, QPainterPath::MoveToElement);
    // The middle of three samples sits at 200 ÷ 2 = 100. It is the peak and above 1024, so it
    // reaches the top position of 4.
    EXPECT_DOUBLE_EQ(line.elementAt(1).x, 100.0);
    EXPECT_DOUBLE_EQ(line.elementAt(1).y, 4.0);
    // The line keeps to the zero level at 50 and is not closed along the bottom as the area is.
    EXPECT_DOUBLE_EQ(line.boundingRect().bottom(), 50.0);
}

TEST(MonitorDisplayTest, RingsTrimToADotAndAFullRingAndFiguresCutTowardZero)
{
    // Each row holds a ratio, the ring trim and the text. The trim is held between 0.02, which
    // leaves a dot, and 1.0, but the text is not bounded: 1.3 fills the ring and still reads 130%.
    // Decimals are cut, so 0.999 reads 99% and not 100%. A ratio that is not a number counts as
    // zero in both.
    const QList<std::tuple<double, double, QString>> cases{
        {0.999, 0.999, QStringLiteral("99%")}, {0.0, 0.02, QStringLiteral("0%")},
        {-0.5, 0.02, QStringLiteral("-50%")},  {1.3, 1.0, QStringLiteral("130%")},
        {0.5, 0.5, QStringLiteral("50%")},     {std::nan(""), 0.02, QStringLiteral("0%")},
    };
    for (const auto& [ratio, trim, text] : cases) {
        EXPECT_DOUBLE_EQ(MonitorDisplay::ringTrim(ratio), trim) << ratio;
        EXPECT_EQ(MonitorDisplay::percentText(ratio), text) << ratio;
    }
}

TEST(MonitorDisplayTest, CardsOfFiguresThatCouldNotBeReadShowADashAndAnEmptyRing)
{
    TestEnvironment::useLanguage(QStringLiteral("en"));
    SystemResourceSnapshot snapshot;
    // The ratios are set to real-looking values on purpose: a card that ignored the measured flags
    // would show 12% or 70% in place of the dash.
    snapshot.cpuLoadRatio = 0.12;
    snapshot.memoryUsageRatio = 0.7;
    snapshot.diskUsageRatio = 0.7;
    snapshot.cpuMeasured = false;
    snapshot.memoryMeasured = false;
    snapshot.diskMeasured = false;
    for (const MonitorDisplay::RingCard& card :
         {MonitorDisplay::cpuCard(snapshot), MonitorDisplay::memoryCard(snapshot, false),
          MonitorDisplay::diskCard(snapshot)}) {
        SCOPED_TRACE(card.title.toStdString());
        EXPECT_EQ(card.valueText, QStringLiteral("—"));
        EXPECT_EQ(card.subtitle, QStringLiteral("Not measured"));
        EXPECT_DOUBLE_EQ(card.ratio, 0.0);
        EXPECT_TRUE(card.hasAction); // the card's own action still works
    }
    // Only the flag changes, and the ratio that was there all along appears.
    snapshot.memoryMeasured = true;
    EXPECT_EQ(MonitorDisplay::memoryCard(snapshot, false).valueText, QStringLiteral("70%"));
}

TEST(MonitorDisplayTest, CardsShowTheirFiguresAndOnlyActionCardsReact)
{
    TestEnvironment::useLanguage(QStringLiteral("zh-Hans"));
    SystemResourceSnapshot snapshot;
    snapshot.cpuLoadRatio = 0.237;
    snapshot.cpuUserRatio = 0.08;
    snapshot.cpuSysRatio = 0.04;
    const MonitorDisplay::RingCard cpu = MonitorDisplay::cpuCard(snapshot);
    // 0.237 is cut to 23%, not rounded to 24%. The total comes from the load ratio and not from
    // the user and system shares, which add up to 12%.
    EXPECT_EQ(cpu.valueText, QStringLiteral("23%"));
    EXPECT_EQ(cpu.subtitle, QStringLiteral("用户 8% · 内核 4%"));
    EXPECT_TRUE(cpu.hasAction);
    // The second argument marks the optimisation as running, which changes the action's title.
    EXPECT_EQ(MonitorDisplay::memoryCard(snapshot, true).actionTitle, QStringLiteral("优化中…"));

    // No battery information is treated as mains power: the ring is full and the card offers no
    // action.
    const MonitorDisplay::RingCard mains = MonitorDisplay::powerCard(std::nullopt);
    EXPECT_EQ(mains.title, QStringLiteral("系统电源供电"));
    EXPECT_DOUBLE_EQ(mains.ratio, 1.0);
    EXPECT_EQ(mains.actionTitle, QStringLiteral("供电状态良好"));
    EXPECT_FALSE(mains.hasAction);

    BatteryPowerInfo battery;
    // Capacity is a whole percentage, so 85 becomes a ring ratio of 0.85.
    battery.capacity = 85;
    battery.condition = QStringLiteral("良好");
    const MonitorDisplay::RingCard onBattery = MonitorDisplay::powerCard(battery);
    EXPECT_EQ(onBattery.valueText, QStringLiteral("85%"));
    EXPECT_DOUBLE_EQ(onBattery.ratio, 0.85);
    EXPECT_EQ(onBattery.subtitle, QStringLiteral("电池供电中"));
    EXPECT_EQ(onBattery.icon, QStringLiteral("battery.100"));
    EXPECT_EQ(onBattery.actionTitle, QStringLiteral("健康度: 良好"));
    EXPECT_FALSE(onBattery.hasAction);

    battery.isACPowered = true;
    battery.isCharged = true;
    EXPECT_EQ(MonitorDisplay::powerCard(battery).subtitle, QStringLiteral("交流电 · 已充满"));
    battery.isCharging = true; // charging wins over charged
    EXPECT_EQ(MonitorDisplay::powerCard(battery).subtitle, QStringLiteral("交流电 · 充电中"));
    // Low power mode takes the place of the health text, although the condition is still set.
    battery.isLowPowerMode = true;
    // A capacity above 100 is shown as it was reported, not cut to 100%.
    battery.capacity = 104;
    EXPECT_EQ(MonitorDisplay::powerCard(battery).actionTitle, QStringLiteral("低电量模式已开"));
    EXPECT_EQ(MonitorDisplay::powerCard(battery).valueText, QStringLiteral("104%"));
}

// Card texts follow the chosen language; the battery's condition and charge state are looked
// up inside the composed text, and "%" survives the formatting.
TEST(MonitorDisplayTest, CardTextsFollowTheLanguage)
{
    SystemResourceSnapshot snapshot;
    snapshot.cpuUserRatio = 0.08;
    snapshot.cpuSysRatio = 0.04;
    BatteryPowerInfo battery;
    battery.isACPowered = true;
    battery.isCharged = true;
    battery.condition = QStringLiteral("状态良好");
    // The copy is made after the power fields are set, so the two batteries differ in their
    // condition only.
    BatteryPowerInfo worn = battery;
    // The condition arrives as Chinese text and acts as a lookup key: this one must come out as
    // "Service recommended" in English and "建議維修" in Traditional Chinese.
    worn.condition = QStringLiteral("建议维护");
    struct Case {
        const char* language;
        const char* cpuTitle;
        const char* cpuSubtitle;
        const char* acSubtitle;
        const char* health;
        const char* tile;
    };
    const Case cases[] = {
        {"en", "CPU Load", "User 8% · System 4%", "AC power · Fully charged", "Health: Service recommended", "Model"},
        {"zh-Hans", "CPU 负荷", "用户 8% · 内核 4%", "交流电 · 已充满", "健康度: 建议维护", "设备型号"},
        {"zh-Hant", "CPU 負載", "使用者 8% · 核心 4%", "交流電 · 已充飽", "健康度: 建議維修", "裝置型號"},
    };
    for (const Case& c : cases) {
        // The language must be switched before the cards are built, since their strings do not
        // change afterwards.
        TestEnvironment::useLanguage(QString::fromUtf8(c.language));
        const MonitorDisplay::RingCard cpu = MonitorDisplay::cpuCard(snapshot);
        EXPECT_EQ(cpu.title, QString::fromUtf8(c.cpuTitle)) << c.language;
        EXPECT_EQ(cpu.subtitle, QString::fromUtf8(c.cpuSubtitle)) << c.language;
        EXPECT_EQ(MonitorDisplay::powerCard(battery).subtitle, QString::fromUtf8(c.acSubtitle)) << c.language;
        EXPECT_EQ(MonitorDisplay::powerCard(worn).actionTitle, QString::fromUtf8(c.health)) << c.language;
        // Even empty input yields a first tile, so its title can be read without any hardware
        // data.
        EXPECT_EQ(MonitorDisplay::hardwareTiles({}).first().title, QString::fromUtf8(c.tile)) << c.language;
    }
}

TEST(MonitorDisplayTest, BarsKeepEverySegmentVisibleAndClampOnlyStorage)
{
    SystemResourceSnapshot snapshot;
    snapshot.memoryTotalBytes = 1000;
    snapshot.memoryBreakdown = {500, 0, 200, 300};
    // Shares of 0.5, 0, 0.2 and 0.3 over 200 px give 100, 0, 40 and 60. The empty segment is
    // raised to 4 px and the others do not shrink for it, so the widths add up to 204, slightly
    // more than the bar.
    const QList<double> widths = MonitorDisplay::segmentWidths(MonitorDisplay::memoryFractions(snapshot), 200);
    EXPECT_EQ(widths, (QList<double>{100, 4, 40, 60}));

    snapshot.memoryBreakdown = {900, 300, 0, 100}; // more than the total: not clamped
    EXPECT_DOUBLE_EQ(MonitorDisplay::memoryFractions(snapshot)[0], 0.9);
    // 0.9 + 0.3 = 1.2, so the fractions may overrun the bar when the parts exceed the total.
    EXPECT_GT(MonitorDisplay::memoryFractions(snapshot)[1] + MonitorDisplay::memoryFractions(snapshot)[0], 1.0);

    // Storage, in contrast, stays within 0 and 1: a total of 0 gives 0 instead of a division by
    // zero, 250 of 100 gives 1, and a negative use gives 0.
    const QList<std::tuple<qint64, qint64, double>> disks{
        {0, 0, 0.0}, {100, 250, 1.0}, {400, 100, 0.25}, {100, -5, 0.0}};
    for (const auto& [total, used, fraction] : disks) {
        snapshot.diskTotalBytes = total;
        snapshot.diskUsedBytes = used;
        EXPECT_DOUBLE_EQ(MonitorDisplay::storageFraction(snapshot), fraction) << total << " " << used;
    }
}

TEST(MonitorDisplayTest, ProcessOrderIsStableAndProcessorThresholdIsAboveTen)
{
    auto row = [](qint32 id, qint64 memory, double cpu) {
        ProcessMemoryInfo info;
        info.id = id;
        info.residentBytes = memory;
        info.cpuPercent = cpu;
        return info;
    };
    const QList<ProcessMemoryInfo> rows{row(1, 900, 1.0), row(2, 500, 30.0), row(3, 500, 1.0), row(4, 100, 30.0)};
    auto ids = [](const QList<ProcessMemoryInfo>& list) {
        QList<qint32> out;
        for (const ProcessMemoryInfo& info : list)
            out.append(info.id);
        return out;
    };
    // Mode 0 sorts by memory, largest first. Rows 2 and 3 tie at 500 and keep their input order,
    // so tied rows do not swap places between refreshes.
    EXPECT_EQ(ids(MonitorDisplay::sortedProcesses(rows, 0)), (QList<qint32>{1, 2, 3, 4}));
    // Mode 1 sorts by processor share: rows 2 and 4 tie at 30, rows 1 and 3 at 1, and both pairs
    // keep their order.
    EXPECT_EQ(ids(MonitorDisplay::sortedProcesses(rows, 1)), (QList<qint32>{2, 4, 1, 3}));
    // The limit itself does not count as heavy; the share has to exceed 10.
    EXPECT_FALSE(MonitorDisplay::isProcessorHeavy(10.0));
    EXPECT_TRUE(MonitorDisplay::isProcessorHeavy(10.1));
    EXPECT_EQ(MonitorDisplay::cpuPercentText(10.0), QStringLiteral("10.0%"));
    // Categories are matched by their Chinese name, so changing that text would also lose the
    // colour.
    EXPECT_EQ(MonitorDisplay::categoryColor(QStringLiteral("智能开发代理")), MonitorDisplay::cyan());
}

TEST(MonitorDisplayTest, BoostResultClaimsNoCredit)
{
    TestEnvironment::useLanguage(QStringLiteral("zh-Hans"));
    const QString none = MonitorDisplay::boostResult(0);
    // This is 256 units of 1024 × 1024 bytes, and the message must show the plain figure 256.
    const QString some = MonitorDisplay::boostResult(256 * 1048576LL);
    // The wording may say that memory use went down ("减少了") but never that memory was released
    // ("释放"), whether or not anything changed.
    EXPECT_FALSE(none.contains(QStringLiteral("释放")));
    EXPECT_FALSE(some.contains(QStringLiteral("释放")));
    EXPECT_TRUE(some.contains(QStringLiteral("减少了")));
    EXPECT_TRUE(some.contains(QStringLiteral("256"))) << some.toStdString();
}
