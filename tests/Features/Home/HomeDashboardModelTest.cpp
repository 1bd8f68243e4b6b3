/*
 * Checks the home page in two layers: the pure display functions, fed with boundary values, and
 * the model that scans, cleans, boosts memory and polls. The model tests hand it callables from
 * HomeFakes, so a test sets each answer beforehand and afterwards reads the call counters and the
 * model's state. Work finishes asynchronously, so a test starts an action, waits for a phase or a
 * flag while real time passes, and only then looks at results. A clean needs a finished scan
 * first, and the tests follow that order. One test swaps the faked cleaner for the real service
 * over a fixture home.
 */
#include "Features/Home/HomeDashboardModel.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Services/JunkCleanerService.h"
#include "Core/Services/JunkFixtureHome.h"
#include "Core/Services/RemovalGuard.h"
#include "Features/Home/HomeDashboardDisplay.h"
#include "Platform/SystemMonitor/MonitorPoller.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/MonitorDisplay.h"
#include "Support/RealWait.h"

#include <QException>
#include <QFutureInterface>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <memory>

namespace {

using HomeTestPhase = HomeHealthScanState::Phase;

// Derives from QException so that QtConcurrent can carry it from the worker to whoever reads the
// future. Qt stores the exception through clone() and throws it again through raise(); without
// both overrides the copy would be a plain QException and the text from what() would be lost.
class HomeJobFailed : public QException {
public:
    const char* what() const noexcept override { return "device went away"; }
    void raise() const override { throw *this; }
    HomeJobFailed* clone() const override { return new HomeJobFailed(*this); }
};

// Wraps a value in an already finished future, so a fake can answer without a worker thread.
template <typename T>
QFuture<T> homeReady(const T& value)
{
    return QtFuture::makeReadyFuture(value);
}

// Takes the name from the last path section, so "/h/.cache/a" is named "a". The category is
// appCaches whatever the path; a test that needs another category sets it on the surrounding
// JunkGroup.
JunkItem homeJunkItem(const QString& path, qint64 size, JunkSafetyLevel level, bool recent = false)
{
    JunkItem item(path, path.section(u'/', -1), size, JunkCategoryType::appCaches, level, std::nullopt, false);
    item.recentlyModified = recent;
    return item;
}

// Builds a sample with 16 GiB of memory and a half-full disk, which stays below the banner's disk
// threshold. Each entry of resident becomes one process, and together they are what the memory
// estimate is computed from.
SystemResourceSnapshot homeSample(double memoryRatio, QList<qint64> resident = {}, bool memoryMeasured = true)
{
    SystemResourceSnapshot s;
    s.memoryTotalBytes = 16ull << 30;
    s.memoryUsageRatio = memoryRatio;
    s.memoryMeasured = memoryMeasured;
    s.diskUsageRatio = 0.5;
    for (qint64 bytes : resident) {
        ProcessMemoryInfo p;
        // The size is read before the append, so ids run from 1 upwards.
        p.id = qint32(s.topProcesses.size() + 1);
        p.residentBytes = bytes;
        s.topProcesses.append(p);
    }
    return s;
}

// A junk cleaner and a monitor whose answers the test sets, counting the calls.
struct HomeFakes {
    std::function<QFuture<JunkScanResult>()> scan = [] { return homeReady(JunkScanResult()); };
    std::function<QFuture<JunkCleanResult>(const QList<JunkItem>&)> clean = [](const QList<JunkItem>&) {
        return homeReady(JunkCleanResult());
    };
    SystemResourceSnapshot sample = homeSample(0.3);
    qint64 boostDrop = 0;
    // Gets one entry per clean call, so its size also tells how often the cleaner was asked.
    QList<QList<JunkItem>> cleanedLists;
    int boosts = 0;
    int fullSamples = 0;
    int summaries = 0;

    // The lambdas capture this and look up scan and clean at call time. A test can therefore
    // replace either one after the model is built, but the HomeFakes object has to stay in place
    // for as long as the model may call it.
    JunkCleanerJobs jobs()
    {
        JunkCleanerJobs j;
        j.scan = [this](const std::optional<QString>&, JunkCleanerService::ScanProgress) { return scan(); };
        j.clean = [this](const QList<JunkItem>& items, bool, JunkCleanerService::CleanProgress) {
            // Recorded before the fake runs, so a clean that fails still counts as a call.
            cleanedLists.append(items);
            return clean(items);
        };
        return j;
    }
    // Both fetches hand out the same sample and differ only in their counter, which is how a test
    // tells a full poll from a summary poll. The sample and boostDrop are read at each call, so
    // changes made between two actions take effect.
    MonitorDataSource monitor()
    {
        MonitorDataSource m;
        m.fetchSnapshot = [this] {
            ++fullSamples;
            return homeReady(sample);
        };
        m.fetchSummary = [this] {
            ++summaries;
            return homeReady(sample);
        };
        m.fetchHardwareInfo = [] { return homeReady(SystemHardwareInfo()); };
        m.executeTurboMemoryBoost = [this] {
            ++boosts;
            return homeReady(boostDrop);
        };
        return m;
    }
    std::unique_ptr<HomeDashboardModel> model()
    {
        auto m = std::make_unique<HomeDashboardModel>(jobs(), monitor());
        // Zero delay keeps the tests from spending time on pauses between the steps.
        m->setStepDelayMs(0);
        return m;
    }
};

// Compares only the phase at the moment of each check, so a phase left over from an earlier run
// satisfies it too. Callers wrap it in ASSERT_TRUE so that a wait that fails ends the test before
// stale state is examined.
bool homeWaitFor(HomeDashboardModel& model, HomeTestPhase phase)
{
    return RealWait::until([&] { return model.state().scan.phase == phase; });
}

} // namespace

TEST(HomeDashboardDisplayTest, GreetingChangesAtNoonAndSixInTheEvening)
{
    // Each pair of hours sits on both sides of a change: 11 and 12, 17 and 18. Hours 0 and 23
    // cover the ends of the day.
    const QList<std::pair<int, const char*>> cases{{0, "home.greeting.morning"},    {11, "home.greeting.morning"},
                                                   {12, "home.greeting.afternoon"}, {17, "home.greeting.afternoon"},
                                                   {18, "home.greeting.evening"},   {23, "home.greeting.evening"}};
    for (const auto& [hour, key] : cases)
        EXPECT_EQ(HomeDashboardDisplay::greetingKey(hour), QString::fromLatin1(key)) << hour;
}

TEST(HomeDashboardDisplayTest, HardwareLineNamesOnlyWhatWasRead)
{
    EXPECT_EQ(HomeDashboardDisplay::hardwareSummary(std::nullopt),
              AppLocalization::string(QStringLiteral("mac.subtitle")));
    SystemHardwareInfo info;
    info.chipName = QStringLiteral("AMD Ryzen 7 7840U");
    info.coreCount = 16;
    info.physicalMemoryBytes = 32ull << 30;
    const QString full = HomeDashboardDisplay::hardwareSummary(info);
    EXPECT_TRUE(full.contains(u"AMD Ryzen 7 7840U") && full.contains(u"16")
                && full.contains(ByteCountFormatter::memoryString(32ll << 30)))
        << full.toStdString();
    // Zero bytes stands for memory that could not be read, so the line has to drop the figure
    // instead of printing a zero amount.
    info.physicalMemoryBytes = 0;
    EXPECT_FALSE(HomeDashboardDisplay::hardwareSummary(info).contains(ByteCountFormatter::memoryString(0)));
}

TEST(HomeDashboardDisplayTest, SpeedsAndGaugeValues)
{
    // The unit is picked from the unrounded value and the number is rounded afterwards. 1023.6 is
    // still below 1024, so it stays in bytes and prints as 1024 B/s; 1048575 / 1024 is just under
    // 1024 and prints as 1024 KB/s. Negative and NaN speeds fall back to zero.
    const QList<std::pair<double, const char*>> speeds{{0, "0 B/s"},     {1023, "1023 B/s"},     {1023.6, "1024 B/s"},
                                                       {1024, "1 KB/s"}, {1048575, "1024 KB/s"}, {1048576, "1.0 MB/s"},
                                                       {-5, "0 B/s"},    {std::nan(""), "0 B/s"}};
    for (const auto& [value, text] : speeds)
        EXPECT_EQ(HomeDashboardDisplay::formatSpeed(value), QString::fromLatin1(text)) << value;

    EXPECT_EQ(HomeDashboardDisplay::gaugePercent(0.0, true), u"0%");
    EXPECT_EQ(HomeDashboardDisplay::gaugePercent(0.734, true), u"73%");
    // Percentages are cut off, not rounded, so 100% appears only when the gauge is really full.
    EXPECT_EQ(HomeDashboardDisplay::gaugePercent(0.999, true), u"99%");
    EXPECT_EQ(HomeDashboardDisplay::gaugePercent(1.0, true), u"100%");
    EXPECT_EQ(HomeDashboardDisplay::gaugePercent(std::nan(""), true), u"0%");
    EXPECT_EQ(HomeDashboardDisplay::gaugePercent(0.7, false), u"—") << "a stand-in figure is never shown as a reading";
}

TEST(HomeDashboardDisplayTest, BannerThresholdsAndUnreadableFigures)
{
    using Kind = HomeDashboardDisplay::Banner::Kind;
    struct Case {
        double disk;
        double memory;
        bool diskMeasured;
        bool memoryMeasured;
        Kind kind;
    };
    // Both limits are exclusive: exactly 0.85 disk and 0.75 memory are still healthy. Disk wins
    // when both are over. An unmeasured figure is ignored even at 0.9, and if the other one is
    // fine the result is unreadable, because health cannot be claimed from half the data.
    const QList<Case> cases{
        {0.85, 0.75, true, true, Kind::healthy},   {0.851, 0.5, true, true, Kind::disk},
        {0.5, 0.751, true, true, Kind::memory},    {0.9, 0.9, true, true, Kind::disk},
        {0.9, 0.9, false, true, Kind::memory},     {0.5, 0.5, false, true, Kind::unreadable},
        {0.5, 0.5, true, false, Kind::unreadable}, {0.9, 0.9, true, false, Kind::disk},
    };
    for (const Case& c : cases) {
        SystemResourceSnapshot s;
        s.diskUsageRatio = c.disk;
        s.memoryUsageRatio = c.memory;
        s.diskMeasured = c.diskMeasured;
        s.memoryMeasured = c.memoryMeasured;
        const HomeDashboardDisplay::Banner banner = HomeDashboardDisplay::banner(s);
        EXPECT_EQ(banner.kind, c.kind) << c.disk << " " << c.memory << " " << c.diskMeasured << c.memoryMeasured;
        // Only the disk and memory banners offer an action, so only they carry a button text.
        EXPECT_EQ(banner.buttonText.isEmpty(), c.kind == Kind::healthy || c.kind == Kind::unreadable);
    }

    // 0.859 is over the 0.85 limit, so this is a disk banner, yet it separates truncation (85%)
    // from rounding (86%).
    SystemResourceSnapshot nearlyFull;
    nearlyFull.diskUsageRatio = 0.859;
    nearlyFull.diskFreeBytes = 12000000000;
    const QString title = HomeDashboardDisplay::banner(nearlyFull).title;
    EXPECT_TRUE(title.contains(u"85%")) << "truncated, not rounded: " << title.toStdString();
    EXPECT_TRUE(title.contains(ByteCountFormatter::fileString(12000000000))) << "free space in 1000-based units";
}

TEST(HomeDashboardDisplayTest, MemoryEstimateIsFifteenPerCentAboveFortyPerCentUse)
{
    struct Case {
        SystemResourceSnapshot sample;
        std::optional<qint64> estimate;
    };
    // Zero and nullopt mean different things: zero is a measured result with nothing to gain,
    // nullopt says memory could not be read. At exactly 0.40 the 2000 resident bytes would give
    // 300 if the limit were inclusive, but the answer is 0.
    const QList<Case> cases{
        {homeSample(0.40, {1000, 1000}), qint64(0)},
        {homeSample(0.41, {1001, 1000}), qint64(300)}, // 2001 × 0.15 = 300.15, truncated
        {homeSample(0.90, {}), qint64(0)},
        {homeSample(0.90, {1000}, false), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HomeDashboardDisplay::memoryEstimate(c.sample), c.estimate) << c.sample.memoryUsageRatio;
}

TEST(HomeDashboardDisplayTest, LauncherListsFollowTheCatalogue)
{
    const QList<ToolDefinition>& all = ToolDefinition::desktopRelease();
    QStringList ids;
    for (const ToolDefinition& tool : HomeDashboardDisplay::quickTools(all))
        ids << tool.id;
    // Compares order as well as content: with the full catalogue, the launcher shows exactly the
    // ids of quickToolIds() in their sequence.
    EXPECT_EQ(ids, HomeDashboardDisplay::quickToolIds());

    // A reduced catalogue, lacking one named tool and a whole category. The launcher must leave
    // those tools out and close the gap, keeping the remaining order and putting nothing in their
    // place.
    QList<ToolDefinition> without;
    for (const ToolDefinition& tool : all)
        if (tool.id != u"pdf-compress" && tool.category != ToolCategory::Enhancement)
            without.append(tool);
    ids.clear();
    for (const ToolDefinition& tool : HomeDashboardDisplay::quickTools(without))
        ids << tool.id;
    EXPECT_EQ(ids, (QStringList{"mac-junk-cleaner", "mac-app-uninstaller", "large-file-discovery",
                                "disk-duplicate-finder", "scan-ocr"}));
    EXPECT_EQ(HomeDashboardDisplay::categoryCount(without, ToolCategory::Enhancement), 0);
    // Adding up the counts over all categories must give the catalogue size; a tool whose category
    // is absent from allCases() would make the total fall short.
    int total = 0;
    for (ToolCategory c : ToolCategories::allCases())
        total += HomeDashboardDisplay::categoryCount(all, c);
    EXPECT_EQ(total, all.size());
}

TEST(HomeDashboardDisplayTest, RecentCardsShowTheThreeNewestAndNameAGoneFile)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("kept.pdf"));
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1500, 'x'));
    file.close();
    const QDateTime now = QDateTime::currentDateTime();
    // All records share one timestamp, so which three are shown depends on their position in the
    // list, and the fourth is dropped. The last argument is the stored size; kept.pdf stores 0
    // while 1500 bytes are on disk, so the card can only get its figure by measuring the file.
    const QList<ProcessedItemPtr> records{
        std::make_shared<ProcessedItem>(kept, QStringLiteral("pdf-compress"), now, 0),
        std::make_shared<ProcessedItem>(dir.filePath(QStringLiteral("gone.jpg")), QStringLiteral("image-compress"), now,
                                        0),
        std::make_shared<ProcessedItem>(dir.filePath(QStringLiteral("gone2.jpg")), QStringLiteral("image-compress"),
                                        now, 2000),
        std::make_shared<ProcessedItem>(dir.filePath(QStringLiteral("older.jpg")), QStringLiteral("image-compress"),
                                        now, 0),
    };
    const QList<HomeDashboardDisplay::RecentCard> cards = HomeDashboardDisplay::recentCards(records);
    // Has to be an ASSERT, since the lines below index the first three cards.
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0].symbol, u"doc.richtext");
    EXPECT_EQ(cards[0].detail, ByteCountFormatter::fileString(1500)) << "the measured size of an existing file";
    EXPECT_EQ(cards[1].symbol, u"photo");
    EXPECT_FALSE(cards[1].fileExists);
    EXPECT_EQ(cards[1].detail, AppLocalization::string(QStringLiteral("home.recent.file-missing")))
        << "a gone file is never shown as an empty one";
    EXPECT_EQ(cards[2].detail, AppLocalization::format(QStringLiteral("home.recent.file-missing.size.format"),
                                                       {ByteCountFormatter::fileString(2000)}))
        << "a stored size is shown with the note that the file is gone";
}

TEST(HomeDashboardModelTest, ScanWalksItsPhasesAndKeepsOnlyWhatTheCleanerPreselects)
{
    HomeFakes fakes;
    // Three items that differ in one respect each: one to keep, one excluded for being recently
    // modified, one excluded for its safety level. The sizes 4000, 900 and 7000 make a wrong
    // selection visible in the byte total.
    const JunkItem safe = homeJunkItem(QStringLiteral("/h/.cache/a"), 4000, JunkSafetyLevel::safeToClean);
    const JunkItem inUse = homeJunkItem(QStringLiteral("/h/.cache/b"), 900, JunkSafetyLevel::safeToClean, true);
    const JunkItem review = homeJunkItem(QStringLiteral("/h/Downloads/x.iso"), 7000, JunkSafetyLevel::reviewNeeded);
    fakes.scan = [&] {
        return homeReady(
            JunkScanResult({JunkGroup{JunkCategoryType::appCaches, JunkSafetyLevel::safeToClean, {safe, inUse}},
                            JunkGroup{JunkCategoryType::leftoverInstallers, JunkSafetyLevel::reviewNeeded, {review}}}));
    };
    // Usage of 0.6 is above the 0.40 limit, so the estimate is (2000 + 1000) × 0.15 = 450.
    fakes.sample = homeSample(0.6, {2000, 1000});
    auto model = fakes.model();
    QList<std::pair<HomeTestPhase, double>> seen;
    QObject::connect(model.get(), &HomeDashboardModel::stateChanged, [&] {
        const HomeHealthScanState& s = model->state().scan;
        // stateChanged may fire for changes elsewhere in the state, so repeats of the same phase
        // and progress are collapsed.
        if (seen.isEmpty() || seen.last() != std::pair{s.phase, s.progress})
            seen.append({s.phase, s.progress});
    });
    model->performQuickScan();
    model->performQuickScan(); // a second press while scanning starts nothing
    ASSERT_TRUE(homeWaitFor(*model, HomeTestPhase::scanned));
    // The whole sequence is compared, so a second run started by the extra press would show up as
    // additional steps.
    EXPECT_EQ(seen, (QList<std::pair<HomeTestPhase, double>>{{HomeTestPhase::scanning, 0.25},
                                                             {HomeTestPhase::scanning, 0.55},
                                                             {HomeTestPhase::scanning, 0.85},
                                                             {HomeTestPhase::scanned, 1.0}}));
    const HomeHealthScanState& s = model->state().scan;
    EXPECT_EQ(s.items, QList<JunkItem>{safe}) << "neither items for review nor ones modified within a day";
    EXPECT_EQ(s.junkBytes, 4000);
    EXPECT_EQ(s.memoryEstimateBytes, std::optional<qint64>(450));
    EXPECT_EQ(model->cleanPreviewPaths(), QStringList{safe.path()});
    EXPECT_FALSE(s.junkError);
}

TEST(HomeDashboardModelTest, NothingFoundStaysZeroAndAFailedScanSaysSo)
{
    HomeFakes fakes;
    auto model = fakes.model();
    model->performQuickScan();
    ASSERT_TRUE(homeWaitFor(*model, HomeTestPhase::scanned));
    // The default sample is measured at 0.3 usage, below the limit, so the estimate that follows
    // is a real zero and not an absent value.
    EXPECT_EQ(model->state().scan.junkBytes, 0) << "no invented amount when nothing was found";
    EXPECT_EQ(model->state().scan.memoryEstimateBytes, std::optional<qint64>(0));

    // The exception is thrown on a worker thread and comes out when the future's result is read,
    // which is the route a failing job takes.
    fakes.scan = [] { return QtConcurrent::run([]() -> JunkScanResult { throw HomeJobFailed(); }); };
    fakes.sample = homeSample(0.9, {1000}, false);
    model->performQuickScan();
    // The first run left the phase at scanned. Seeing scanning first proves that the scanned
    // awaited next belongs to the second run.
    ASSERT_TRUE(homeWaitFor(*model, HomeTestPhase::scanning));
    ASSERT_TRUE(homeWaitFor(*model, HomeTestPhase::scanned));
    const HomeHealthScanState& s = model->state().scan;
    // A failed junk scan still ends in the scanned phase, with the exception's text in junkError
    // and no items left.
    EXPECT_EQ(s.junkError, std::optional<QString>(QStringLiteral("device went away")));
    EXPECT_TRUE(s.items.isEmpty());
    EXPECT_EQ(s.junkBytes, 0);
    EXPECT_FALSE(s.memoryEstimateBytes) << "unreadable memory gives no estimate";
}

TEST(HomeDashboardModelTest, CleanReportsWhatWasRemovedWhatStayedAndTheMeasuredDrop)
{
    HomeFakes fakes;
    const JunkItem a = homeJunkItem(QStringLiteral("/h/.cache/a"), 4000, JunkSafetyLevel::safeToClean);
    const JunkItem b = homeJunkItem(QStringLiteral("/h/.cache/b"), 3000, JunkSafetyLevel::safeToClean);
    fakes.scan = [&] {
        return homeReady(
            JunkScanResult({JunkGroup{JunkCategoryType::appCaches, JunkSafetyLevel::safeToClean, {a, b}}}));
    };
    // One item removed, one refused. The 3500 bytes match neither 4000 nor the scanned total of
    // 7000, so the model can only have taken the figure from this result.
    fakes.clean = [&](const QList<JunkItem>&) {
        JunkCleanResult result;
        result.cleanedBytes = 3500; // measured while removing, not the scan's sizes
        result.successCount = 1;
        result.failedCount = 1;
        result.failures.append({b.path(), b.name, JunkRemovalOutcome::refusedByGuard, {}});
        return homeReady(result);
    };
    fakes.boostDrop = 0;
    auto model = fakes.model();
    model->executeQuickClean(); // not scanned yet: nothing happens
    EXPECT_EQ(model->state().scan.phase, HomeTestPhase::idle);
    model->performQuickScan();
    ASSERT_TRUE(homeWaitFor(*model, HomeTestPhase::scanned));
    // Changed between scan and clean, so that a ratio of 0.2 in the snapshot can come only from a
    // sample taken after this point.
    fakes.sample.memoryUsageRatio = 0.2;
    model->executeQuickClean();
    // Checked without waiting: the phase has to change inside the call itself.
    EXPECT_EQ(model->state().scan.phase, HomeTestPhase::cleaning);
    ASSERT_TRUE(homeWaitFor(*model, HomeTestPhase::cleaned));
    const HomeHealthScanState& s = model->state().scan;
    ASSERT_EQ(fakes.cleanedLists.size(), 1);
    EXPECT_EQ(fakes.cleanedLists[0], (QList<JunkItem>{a, b}));
    EXPECT_EQ(s.removedBytes, 3500);
    EXPECT_EQ(s.removedCount, 1);
    EXPECT_EQ(s.failedCount, 1);
    ASSERT_EQ(s.failures.size(), 1);
    EXPECT_TRUE(s.failures[0].contains(b.path()));
    // The optional holds a zero here, meaning a drop was measured and came to nothing; an empty
    // optional would mean that it could not be measured.
    EXPECT_EQ(s.memoryDropBytes, std::optional<qint64>(0)) << "a boost that freed nothing reports nothing freed";
    EXPECT_EQ(fakes.boosts, 1);
    ASSERT_TRUE(model->state().snapshot);
    EXPECT_DOUBLE_EQ(model->state().snapshot->memoryUsageRatio, 0.2) << "the clean stores a fresh sample";
}

TEST(HomeDashboardModelTest, AFailingCleanShowsItsErrorAndStillMeasuresTheBoost)
{
    HomeFakes fakes;
    const JunkItem a = homeJunkItem(QStringLiteral("/h/.cache/a"), 4000, JunkSafetyLevel::safeToClean);
    fakes.scan = [&] {
        return homeReady(JunkScanResult({JunkGroup{JunkCategoryType::appCaches, JunkSafetyLevel::safeToClean, {a}}}));
    };
    fakes.clean = [](const QList<JunkItem>&) {
        return QtConcurrent::run([]() -> JunkCleanResult { throw HomeJobFailed(); });
    };
    // 5 MiB, a nonzero drop, so the check below shows that the boost ran and was reported although
    // the clean before it failed.
    fakes.boostDrop = 5 << 20;
    auto model = fakes.model();
    model->performQuickScan();
    ASSERT_TRUE(homeWaitFor(*model, HomeTestPhase::scanned));
    model->executeQuickClean();
    ASSERT_TRUE(homeWaitFor(*model, HomeTestPhase::cleaned));
    const HomeHealthScanState& s = model->state().scan;
    EXPECT_EQ(s.cleanError, std::optional<QString>(QStringLiteral("device went away")));
    EXPECT_EQ(s.removedBytes, 0);
    EXPECT_EQ(s.memoryDropBytes, std::optional<qint64>(5 << 20));

    // Nothing to remove: the junk cleaner is not asked, and without memory readings no drop is claimed.
    fakes.scan = [] { return homeReady(JunkScanResult()); };
    // Memory is unmeasured now, while boostDrop still holds 5 MiB. An empty memoryDropBytes
    // therefore shows that the model withholds the boost's figure when it has no readings to back
    // it.
    fakes.sample = homeSample(0.3, {}, false);
    model->performQuickScan();
    ASSERT_TRUE(homeWaitFor(*model, HomeTestPhase::scanned));
    model->executeQuickClean();
    ASSERT_TRUE(homeWaitFor(*model, HomeTestPhase::cleaned));
    // Still the single entry from the failed clean above; an empty item list reaches the cleaned
    // phase without a call to the cleaner.
    EXPECT_EQ(fakes.cleanedLists.size(), 1);
    EXPECT_EQ(model->state().scan.removedBytes, 0);
    EXPECT_FALSE(model->state().scan.memoryDropBytes);
}

TEST(HomeDashboardModelTest, CleanGoesThroughTheCleanersRechecks)
{
    // The real service over a fixture home: an old cache goes, a cache in use is never
    // offered, and a file swapped for a link after the scan stays.
    JunkFixtureHome h;
    h.file(QStringLiteral(".cache/oldapp/data.bin"), 8000);
    h.file(QStringLiteral(".cache/other/blob.bin"), 500);
    h.file(QStringLiteral(".cache/editor/swap.tmp"), 100, 0);
    const JunkEnvironment env = h.environment();
    auto service = std::make_shared<JunkCleanerService>([env] { return env; });
    HomeFakes fakes;
    // Only the junk side is real; memory samples and the boost still come from the fakes, so the
    // machine running the test is not boosted.
    HomeDashboardModel model(JunkCleanerJobs::forService(service), fakes.monitor());
    model.setStepDelayMs(0);
    model.performQuickScan();
    ASSERT_TRUE(homeWaitFor(model, HomeTestPhase::scanned));
    const QString offered = model.cleanPreviewPaths().join(u'\n');
    EXPECT_TRUE(offered.contains(QStringLiteral("/oldapp")));
    EXPECT_TRUE(offered.contains(QStringLiteral("/other")));
    EXPECT_FALSE(offered.contains(QStringLiteral("/editor"))) << "modified within a day: never offered";

    // Has to happen after the scan: the model already holds the folder's path as an item to clean.
    // The link points at the fixture's root, so following it during removal would endanger the
    // whole fixture home, including the editor file checked below.
    QFile::remove(h.path(QStringLiteral(".cache/other")) + QStringLiteral("/blob.bin"));
    QDir(h.path(QStringLiteral(".cache/other"))).removeRecursively();
    h.link(QStringLiteral(".cache/other"), h.root());
    model.executeQuickClean();
    ASSERT_TRUE(homeWaitFor(model, HomeTestPhase::cleaned));
    EXPECT_FALSE(h.exists(QStringLiteral(".cache/oldapp")));
    EXPECT_TRUE(h.exists(QStringLiteral(".cache/editor/swap.tmp")));
    EXPECT_TRUE(h.exists(QStringLiteral(".cache/other"))) << "a folder turned into a link is not followed or removed";
    // The swapped folder accounts for at least one failure, and the removed bytes must cover the
    // 8000 of oldapp. Both are lower bounds, not exact figures.
    EXPECT_GE(model.state().scan.failedCount, 1);
    EXPECT_GE(model.state().scan.removedBytes, 8000);
}

TEST(HomeDashboardModelTest, BoostRunsOnceAtATimeAndReportsTheMeasuredDrop)
{
    HomeFakes fakes;
    // A future the test completes by hand, which keeps the first boost running for as long as the
    // second trigger needs to be tried.
    QFutureInterface<qint64> pending;
    pending.reportStarted();
    MonitorDataSource monitor = fakes.monitor();
    int boosts = 0;
    // Replaced before the model receives the source. This boost counts in the local variable, not
    // in fakes.boosts.
    monitor.executeTurboMemoryBoost = [&] {
        ++boosts;
        return pending.future();
    };
    HomeDashboardModel model(fakes.jobs(), monitor);
    // A full minute, so the feedback is not cleared before the test reads it.
    model.setFeedbackDurationMs(60000);
    model.triggerTurboBoost();
    model.triggerTurboBoost(); // from the banner while one runs: nothing
    EXPECT_EQ(boosts, 1);
    EXPECT_TRUE(model.state().isBoosting);
    // The result goes in before the finish, since a future that finished without one would have
    // nothing to hand to the model.
    pending.reportResult(qint64(0));
    pending.reportFinished();
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isBoosting; }));
    EXPECT_EQ(model.state().boostFeedback, std::optional<QString>(MonitorDisplay::boostResult(0)))
        << "no success is claimed for memory that did not drop";
}

TEST(HomeDashboardModelTest, AScanThatOutlivesThePageWritesNowhere)
{
    HomeFakes fakes;
    QFutureInterface<JunkScanResult> gate;
    gate.reportStarted();
    fakes.scan = [&] { return gate.future(); };
    auto model = fakes.model();
    model->performQuickScan();
    // 0.55 is the step at which the model waits for the junk scan, so the page is destroyed with
    // that job truly pending.
    ASSERT_TRUE(RealWait::until([&] { return model->state().scan.progress == 0.55; }));
    model.reset(); // the page went while the junk scan runs
    // Finishing the job after the reset means that whatever was attached to the future would fire
    // with the model already gone.
    gate.reportResult(JunkScanResult());
    gate.reportFinished();
    // Runs the event loop briefly so that queued continuations get their chance to execute;
    // without it the test could end before they did.
    QTest::qWait(20);
    EXPECT_EQ(fakes.boosts, 0);
}

TEST(HomeDashboardModelTest, TheFoldedPulseCardPollsWithoutProcessesAndAHiddenPageNotAtAll)
{
    HomeFakes fakes;
    auto model = fakes.model();
    model->appear();
    ASSERT_TRUE(RealWait::until([&] { return fakes.summaries >= 1; }));
    EXPECT_EQ(fakes.fullSamples, 0) << "the folded card shows no processes";
    // Unfolding switches polling from the summary to the full snapshot, which carries the
    // processes.
    model->toggleExpanded();
    ASSERT_TRUE(RealWait::until([&] { return fakes.fullSamples >= 1; }));
    model->disappear();
    // Taken after disappear(), and as a sum, so a later poll of either kind would break the
    // comparison.
    const int asked = fakes.fullSamples + fakes.summaries;
    // Two full intervals, long enough for a timer that was still running to fire at least once.
    QTest::qWait(2 * MonitorPoller::kIntervalMs);
    EXPECT_EQ(fakes.fullSamples + fakes.summaries, asked);
}
