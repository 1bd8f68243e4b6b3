/*
 * Checks how process readings become a ranked memory list. The tests take the stages one by one:
 * collectRunningProcesses turns readings into entries, sample compares entries with the previous
 * baselines to get processor percentages and fills the next baselines, and rank merges records
 * into groups, filters, sorts and cuts them. Inputs are written by hand with fixed clock values
 * and sizes, so no test has to wait or read real processes.
 */
#include "Platform/SystemMonitor/ProcessRanking.h"

#include "FakeSystemProbe.h"

#include <gtest/gtest.h>

namespace {

using Record = ProcessRanking::RawRecord;
constexpr qint64 MiB = 1048576;

// The fixed home directory keeps the descriptions independent of the account that runs the tests.
QList<ProcessMemoryInfo> rank(const QList<Record>& records, int processors = 4)
{
    return ProcessRanking::rank(
        records, processors,
        [](const QString& name, const QString& bundleId, qint64 memory, bool isRegular, int count) {
            return KnownProcessTable::describe(name, bundleId, memory, isRegular, count, QStringLiteral("/home/u"));
        });
}

TEST(ProcessRankingTest, ProcessorPercentFromBaselines)
{
    const QList<ProcessRanking::Entry> entries = {{1, QStringLiteral("a"), {}, false, 0, 5000000000ULL},
                                                  {2, QStringLiteral("b"), {}, false, 0, 2000000000ULL},
                                                  {3, QStringLiteral("c"), {}, false, 0, 100},
                                                  {4, QStringLiteral("d"), {}, false, 0, 100}};
    const qint64 now = 10000000000;
    ProcessRanking::Baselines previous;
    previous.insert(1, {2000000000ULL, now - 1500000000}); // 3 s of processor time in 1.5 s
    previous.insert(2, {1000000000ULL, now - 200000000});  // exactly 0.2 s old
    previous.insert(3, {900, now - 1500000000});           // total went down: the pid was reused
    previous.insert(99, {1, now - 1500000000});            // gone: dropped from the next baselines
    ProcessRanking::Baselines next;
    const QList<Record> records = ProcessRanking::sample(entries, previous, now, next);
    ASSERT_EQ(records.size(), 4);
    // 5 s minus 2 s is 3 s of processor time over 1.5 s, hence 200: one full processor counts as
    // 100, so a process may exceed 100.
    EXPECT_DOUBLE_EQ(records.at(0).cpuPercent, 200.0);
    // 1 s of work in 0.2 s would give 500, but a baseline must be older than 0.2 s to count, so
    // the figure is 0.
    EXPECT_DOUBLE_EQ(records.at(1).cpuPercent, 0.0);
    EXPECT_DOUBLE_EQ(records.at(2).cpuPercent, 0.0);
    EXPECT_DOUBLE_EQ(records.at(3).cpuPercent, 0.0) << "no baseline";
    // Entries that showed 0 this time get a baseline too; without it they could not be measured at
    // the next sample.
    EXPECT_EQ(next.size(), 4);
    EXPECT_FALSE(next.contains(99));
    EXPECT_EQ(next.value(1).totalNs, 5000000000ULL);
    EXPECT_EQ(next.value(1).timestampNs, now);
}

TEST(ProcessRankingTest, ProcessorFigureIsClampedAndRounded)
{
    // Four processors cap the figure at 400, and NaN becomes 0. Halves go up to the next tenth,
    // even for 12.35, which a double stores slightly below its decimal value.
    const struct {
        double in;
        double out;
    } cases[] = {{450.0, 400.0}, {-3.0, 0.0}, {std::nan(""), 0.0}, {12.34, 12.3},
                 {12.35, 12.4},  {0.05, 0.1}, {99.95, 100.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ProcessRanking::roundedCpuPercent(c.in, 4), c.out) << c.in;
}

TEST(ProcessRankingTest, KeepThresholdsAreStrict)
{
    // Passing either limit is enough: one byte above 3 MiB, or more than 1.0 percent with no
    // memory at all. Standing exactly on both limits is not.
    const QList<ProcessMemoryInfo> rows = rank({{1, QStringLiteral("exact"), {}, false, 3 * MiB, 1.0},
                                                {2, QStringLiteral("onebyte"), {}, false, 3 * MiB + 1, 1.0},
                                                {3, QStringLiteral("busy"), {}, false, 0, 1.1}});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).id, 2);
    EXPECT_EQ(rows.at(1).id, 3);
}

TEST(ProcessRankingTest, HelpersJoinTheirApplication)
{
    const QList<ProcessMemoryInfo> rows = rank({
        {10, QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), true, 100 * MiB, 2.0},
        {11, QStringLiteral("editor-renderer"), QStringLiteral("org.example.Editor.Helper"), false, 50 * MiB, 3.0},
        {12, QStringLiteral("worker"), {}, false, 10 * MiB, 0.0},
        {13, QStringLiteral("worker-pool"), {}, false, 10 * MiB, 0.0}, // name holds an earlier group's key
        {14, {}, {}, false, 20 * MiB, 0.0},
    });
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).id, 10);
    EXPECT_EQ(rows.at(0).name, QStringLiteral("Editor"));
    // The helper's figures are added to the application's, 100 + 50 MiB and 2 + 3 percent, while
    // the id and name stay those of the application.
    EXPECT_EQ(rows.at(0).residentBytes, 150 * MiB);
    EXPECT_DOUBLE_EQ(rows.at(0).cpuPercent, 5.0);
    EXPECT_TRUE(rows.at(0).aiInsight.contains(QStringLiteral("(2 processes)")));
    // Both remaining groups hold 20 MiB, so input order decides. The nameless record stays a group
    // of its own.
    EXPECT_EQ(rows.at(1).id, 12);
    EXPECT_EQ(rows.at(1).residentBytes, 20 * MiB);
    EXPECT_EQ(rows.at(2).id, 14);
    EXPECT_EQ(rows.at(2).name, QString());
}

TEST(ProcessRankingTest, LaterRegularApplicationReplacesTheEarlier)
{
    // Two regular applications with one bundle id are not summed: the later record wins although
    // it is smaller, giving 100 MiB rather than 500.
    const QList<ProcessMemoryInfo> rows =
        rank({{1, QStringLiteral("App"), QStringLiteral("org.app"), true, 400 * MiB, 0},
              {2, QStringLiteral("App"), QStringLiteral("org.app"), true, 100 * MiB, 0}});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).id, 2);
    EXPECT_EQ(rows.at(0).residentBytes, 100 * MiB);
}

TEST(ProcessRankingTest, StableCutToThirtyFive)
{
    // Sizes cycle through 10 to 17 MiB, five records each. The fixed-width number and closing x
    // keep any name from containing another, which would merge their groups.
    QList<Record> records;
    for (int i = 0; i < 40; ++i)
        records.append(
            {i + 1, QStringLiteral("p%1x").arg(i, 2, 10, QLatin1Char('0')), {}, false, (10 + i % 8) * MiB, 0});
    const QList<ProcessMemoryInfo> rows = rank(records);
    ASSERT_EQ(rows.size(), 35);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        ASSERT_GE(rows.at(i - 1).residentBytes, rows.at(i).residentBytes);
        if (rows.at(i - 1).residentBytes == rows.at(i).residentBytes) {
            EXPECT_LT(rows.at(i - 1).id, rows.at(i).id) << "equal sizes keep their order";
        }
    }
    EXPECT_EQ(rows.last().residentBytes, 11 * MiB) << "the five smallest (10 MiB) are cut";
}

TEST(ProcessRankingTest, ApplicationsComeFromScopesAndDesktopFiles)
{
    FakeSystemProbe probe;
    probe.desktopFiles.insert(QStringLiteral("org.example.Editor"), {QStringLiteral("Example Editor"), true});
    probe.desktopFiles.insert(QStringLiteral("helperonly"), {QStringLiteral("Hidden"), false});
    const QList<SystemProbe::ProcessReading> readings = {
        {5, QStringLiteral("systemd"), 10, 0, {}},
        {20, QStringLiteral("editor"), 10, 0, QStringLiteral("org.example.Editor")},
        {21, QStringLiteral("editor-gpu"), 10, 0, QStringLiteral("org.example.Editor")},
        {30, QStringLiteral("tool"), 10, 0, QStringLiteral("helperonly")},
        {31, {}, 10, 0, {}},
    };
    const QList<ProcessRanking::Entry> entries = ProcessRanking::collectRunningProcesses(probe, readings);
    ASSERT_EQ(entries.size(), 4) << "a nameless plain process is left out";
    EXPECT_EQ(entries.at(0).pid, 20);
    EXPECT_TRUE(entries.at(0).isRegular);
    EXPECT_EQ(entries.at(0).name, QStringLiteral("Example Editor"));
    // Processes 20 and 21 share a scope, but only 20 stands for the application; 21 keeps the
    // bundle id that ties it to its group.
    EXPECT_FALSE(entries.at(1).isRegular);
    EXPECT_EQ(entries.at(1).bundleId, QStringLiteral("org.example.Editor"));
    EXPECT_FALSE(entries.at(2).isRegular) << "not shown in menus";
    // Pid 5 was read first but comes last, because processes with an application scope are placed
    // ahead of plain ones.
    EXPECT_EQ(entries.at(3).pid, 5);
    EXPECT_TRUE(entries.at(3).bundleId.isEmpty());
}

} // namespace
