/*
 * Tests the system monitor page as widgets, from its data source through the poller and the page's
 * state to the labels, rows and sheets. Most tests feed it fixed figures through a source that
 * counts its calls; others hold results back, read this machine's /proc or use the live source.
 * Showing the page starts the polling and hiding it stops it, so a test has to show the page and
 * wait for a snapshot before looking at figures. The skip flags and the language are process-wide
 * settings and are set before the widgets that depend on them are built.
 */
#include "Core/Localization/AppLocalization.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SettingsStore.h"
#include "Features/Organization/SystemMonitor/MonitorConfirmationDialog.h"
#include "Features/Organization/SystemMonitor/ProcessRowView.h"
#include "Features/Organization/SystemMonitor/SystemMonitorView.h"
#include "Platform/Notifications/NotificationHub.h"
#include "Platform/SystemMonitor/KnownProcessTable.h"
#include "Platform/SystemMonitor/KnownProcessTable.h"
#include "Platform/SystemMonitor/LinuxSystemProbe.h"
#include "Platform/SystemMonitor/MonitorPoller.h"
#include "Platform/SystemMonitor/SystemMonitorService.h"
#include "Platform/SystemMonitor/SystemMonitorText.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/MonitorDisplay.h"
#include "Support/OpenFiles.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"
#include "Support/TestEnvironment.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A row without a cache path has no folder to measure when it is expanded; the cache test relies
// on having rows of both sorts.
ProcessMemoryInfo process(qint32 id, const QString& name, qint64 memory, double cpu, const QString& category,
                          const QString& icon, std::optional<QString> cache = std::nullopt)
{
    ProcessMemoryInfo info;
    info.id = id;
    info.name = name;
    info.displayName = name;
    info.residentBytes = memory;
    info.cpuPercent = cpu;
    info.category = category;
    info.iconSystemImage = icon;
    info.associatedCachePath = cache;
    // The sentence the known-process table writes for an unlisted application, in the chosen language.
    info.aiInsight = KnownProcessTable::describe(name, {}, memory, true, 2, TestEnvironment::home()).insight;
    return info;
}

// A busy desktop machine with figures of our own; texts the service composes are composed
// the same way, in the chosen language.
SystemResourceSnapshot realisticSnapshot(int processCount = 8)
{
    SystemResourceSnapshot s;
    // The memory figures agree with each other: 9 GiB used and 7 GiB free make 16 GiB. In the
    // breakdown the first three parts, 6, 2 and 1 GiB, add up to the used 9, and the last is the
    // free 7.
    s.memoryTotalBytes = 16ull << 30;
    s.memoryUsedBytes = 9ull << 30;
    s.memoryFreeBytes = 7ull << 30;
    s.memoryUsageRatio = 9.0 / 16.0;
    s.memoryBreakdown = {6ull << 30, 2ull << 30, 1ull << 30, 7ull << 30};
    // Disk sizes are in decimal units, unlike the memory above: 301 GB used and 211 GB free make
    // 512 GB.
    s.diskTotalBytes = 512000000000;
    s.diskUsedBytes = 301000000000;
    s.diskFreeBytes = 211000000000;
    s.diskUsageRatio = 301.0 / 512.0;
    // The load is the sum of its two parts, 0.19 and 0.08.
    s.cpuLoadRatio = 0.27;
    s.cpuUserRatio = 0.19;
    s.cpuSysRatio = 0.08;
    s.downloadBytesPerSec = 1.8 * 1048576;
    s.uploadBytesPerSec = 240 * 1024;
    for (int i = 0; i < 30; ++i) {
        // Sine and cosine stay within -1 and 1, so the curves swing without going below zero:
        // downloads between 0 and 2 MiB per second, uploads between 0 and 400000 bytes per second.
        s.downloadSpeedHistory.append(1048576.0 * (1.0 + std::sin(i / 3.0)));
        s.uploadSpeedHistory.append(200000.0 * (1.0 + std::cos(i / 4.0)));
    }
    s.totalInBytes = 4200000000;
    s.totalOutBytes = 380000000;
    s.localIP = QStringLiteral("192.168.1.23");
    s.primaryInterface = AppLocalization::format(QStringLiteral("以太网接口 (%@)"), {QStringLiteral("enp3s0")});
    BatteryPowerInfo battery;
    battery.capacity = 85;
    battery.condition = QStringLiteral("状态良好");
    s.battery = battery;
    s.uptimeString = SystemMonitorText::uptime(2 * 86400 + 4 * 3600 + 120);
    s.thermalStateText = QStringLiteral("清凉稳定");
    const QList<ProcessMemoryInfo> catalogue{
        process(101, QStringLiteral("Firefox"), 2100000000, 12.4, QStringLiteral("网页浏览器"), QStringLiteral("globe"),
                TestEnvironment::home() + QStringLiteral("/.cache/mozilla")),
        process(102, QStringLiteral("Visual Studio Code"), 1300000000, 4.2, QStringLiteral("开发者工具"),
                QStringLiteral("hammer.fill")),
        process(103, QStringLiteral("gnome-shell"), 640000000, 3.1, QStringLiteral("系统核心"),
                QStringLiteral("gearshape.fill")),
        process(104, QStringLiteral("Thunderbird"), 420000000, 0.4, QStringLiteral("桌面应用"),
                QStringLiteral("envelope.fill")),
    };
    for (int i = 0; i < processCount; ++i) {
        // Repeats the four catalogue rows for as many processes as asked. Row 4 is the first entry
        // again, with id 101 + 1000 = 1101 and 4000 bytes less memory. Ids stay unique and memory
        // differs between copies, but the processor figure is shared, which gives the sorting test
        // its ties.
        ProcessMemoryInfo row = catalogue[i % catalogue.size()];
        row.id += 1000 * (i / catalogue.size());
        row.residentBytes -= i * 1000;
        s.topProcesses.append(row);
    }
    return s;
}

// The fake sources and the expected model name both come from here, so the text can change without
// touching a test.
SystemHardwareInfo hardware()
{
    SystemHardwareInfo info;
    info.modelName = QStringLiteral("ThinkPad X1 Carbon (20XW)");
    info.chipName = QStringLiteral("Intel Core i7-1165G7");
    info.coreCount = 8;
    info.physicalCoreCount = 4;
    info.physicalMemoryBytes = 16ull << 30;
    info.osVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    info.storageDescription = QStringLiteral("ext4 (SSD)");
    return info;
}

// A source that answers at once with fixed figures and counts the calls.
struct CountingSource {
    // The counters are shared with the functions handed out by source(), so a test reads the calls
    // made through the page's own copy.
    std::shared_ptr<int> snapshots = std::make_shared<int>(0);
    std::shared_ptr<int> boosts = std::make_shared<int>(0);
    SystemResourceSnapshot snapshot = realisticSnapshot();

    MonitorDataSource source() const
    {
        MonitorDataSource s;
        // The snapshot is copied when source() is called. A test that wants other figures has to
        // change the member first; a later change does not reach the page.
        s.fetchSnapshot = [count = snapshots, value = snapshot] {
            ++*count;
            return QtFuture::makeReadyFuture(value);
        };
        s.fetchHardwareInfo = [] { return QtFuture::makeReadyFuture(hardware()); };
        s.executeTurboMemoryBoost = [count = boosts] {
            ++*count;
            return QtFuture::makeReadyFuture(qint64(0));
        };
        return s;
    }
};

// The skip flags live in the process-wide settings; every case starts with both off.
void clearSkipFlags()
{
    SettingsStore::shared().setBoolean(QStringLiteral("mac.monitor.skipMemoryBoostConfirmation"), false);
    SettingsStore::shared().setBoolean(QStringLiteral("mac.monitor.skipJunkCleanConfirmation"), false);
}

class SystemMonitorViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestEnvironment::resetSharedState();
        clearSkipFlags();
    }
    void TearDown() override
    {
        clearSkipFlags();
        TestEnvironment::resetSharedState();
    }
};

// The process rows the page shows, top to bottom.
QList<ProcessRowView*> shownRows(QWidget& view)
{
    QList<ProcessRowView*> rows;
    for (ProcessRowView* row : view.findChildren<ProcessRowView*>())
        if (row->isVisibleTo(&view))
            rows.append(row);
    // findChildren gives the rows in the order of the object tree, which need not be the order on
    // screen. Sorting by y() does, as long as the rows share one parent, since y() is relative to
    // it.
    std::sort(rows.begin(), rows.end(),
              [](const ProcessRowView* a, const ProcessRowView* b) { return a->y() < b->y(); });
    return rows;
}

// Gives null when no child has this type and object name. Callers use the pointer directly, so
// these names have to match the ones the widgets set.
template <typename T>
T* child(QWidget& view, const char* name)
{
    return view.findChild<T*>(QString::fromLatin1(name));
}

} // namespace

TEST_F(SystemMonitorViewTest, PollsWhileShownAndStopsWhenHidden)
{
    CountingSource fake;
    SystemMonitorView view(fake.source());
    view.resize(1100, 900);
    EXPECT_EQ(*fake.snapshots, 0); // nothing before the page is shown
    EXPECT_TRUE(child<QWidget>(view, "monitor-loading-card")->isVisibleTo(&view));

    view.show();
    // Waiting for a second sample shows that the polling repeats; the first alone could come from
    // showing the page.
    ASSERT_TRUE(RealWait::until([&] { return *fake.snapshots >= 2; }));
    EXPECT_TRUE(view.isPolling());
    EXPECT_FALSE(child<QWidget>(view, "monitor-loading-card")->isVisibleTo(&view));
    EXPECT_EQ(child<QLabel>(view, "monitor-model-name")->text(), hardware().modelName);

    view.hide();
    EXPECT_FALSE(view.isPolling());
    const int atHide = *fake.snapshots;
    // Half a second longer than one polling interval, so a timer still running would have fired
    // and raised the count.
    QTest::qWait(MonitorPoller::kIntervalMs + 500);
    EXPECT_EQ(*fake.snapshots, atHide);

    view.show(); // shown again: polling resumes
    ASSERT_TRUE(RealWait::until([&] { return *fake.snapshots > atHide; }));
}

// Over this machine's /proc: while the page samples, the sampler keeps a bounded number of files
// open; once the page is hidden, its window minimised, or the page moved out of its window, it
// takes no samples and holds no file, and it samples again when seen again.
TEST_F(SystemMonitorViewTest, APageThatCannotBeSeenTakesNoSamplesAndHoldsNoFiles)
{
    const QString proc = QStringLiteral("/proc");
    // The program may have files open below /proc already, so held() counts only what was added
    // after this point.
    const int before = openFilesBelow(proc);
    // Declared before the window, so that if an ASSERT returns early the window and the page
    // inside it are destroyed while the service still exists.
    SystemMonitorService service(std::make_shared<LinuxSystemProbe>(), TestEnvironment::home());
    QWidget window;
    window.resize(1180, 1500);
    auto* view = new SystemMonitorView(MonitorDataSource::forService(service), &window);
    view->setGeometry(0, 0, 1180, 1500);
    const auto held = [&] { return openFilesBelow(proc) - before; };
    // Asks for both the page's own word and real open files, so neither a flag without samples nor
    // files left from earlier passes as sampling. The time limit is 60 seconds.
    const auto sampling = [&] { return QTest::qWaitFor([&] { return view->isSampling() && held() > 2; }, 60000); };
    const auto holdsNothing = [&] { return QTest::qWaitFor([&] { return held() <= 0; }, 60000); };
    const auto bounded = [&] {
        return held() <= LinuxSystemProbe::kMaxKeptStatFiles + LinuxSystemProbe::kMaxKeptFiles;
    };

    window.show();
    ASSERT_TRUE(sampling());
    EXPECT_TRUE(bounded()) << held();

    view->hide(); // another page of the window
    EXPECT_TRUE(holdsNothing()) << held() << " files held by a hidden page";
    view->show();
    ASSERT_TRUE(sampling());

    window.showMinimized();
    EXPECT_TRUE(holdsNothing()) << held() << " files held in a minimised window";
    EXPECT_FALSE(view->isSampling());
    window.showNormal();
    ASSERT_TRUE(sampling());

    view->move(window.width() + 10, 0); // shown, but nothing of it can be seen
    EXPECT_TRUE(holdsNothing()) << held() << " files held by a page out of view";
    // Polling and sampling are separate states. A page moved out of the window is still shown, so
    // it goes on polling, but it takes no samples until part of it can be seen. Moving it back is
    // enough to start them again.
    EXPECT_TRUE(view->isPolling());
    EXPECT_FALSE(view->isSampling());
    view->move(0, 0);
    ASSERT_TRUE(sampling());
    EXPECT_TRUE(bounded()) << held();

    // The service lives on past this point, so the files must be let go because the page went
    // away, not because their owner was destroyed.
    delete view; // the tool closed
    EXPECT_TRUE(holdsNothing()) << held() << " files held once the page is gone";
}

TEST_F(SystemMonitorViewTest, LateResultsReachNoHiddenOrDestroyedScreen)
{
    // The test keeps the promises itself and so decides when a result arrives. Starting them
    // inside the source's functions shows that the page has really made its request.
    auto snapshotPromise = std::make_shared<QPromise<SystemResourceSnapshot>>();
    auto boostPromise = std::make_shared<QPromise<qint64>>();
    MonitorDataSource source;
    source.fetchSnapshot = [snapshotPromise] {
        snapshotPromise->start();
        return snapshotPromise->future();
    };
    source.fetchHardwareInfo = [] { return QtFuture::makeReadyFuture(hardware()); };
    source.executeTurboMemoryBoost = [boostPromise] {
        boostPromise->start();
        return boostPromise->future();
    };

    {
        SystemMonitorView view(source);
        view.show();
        ASSERT_TRUE(RealWait::until([&] { return snapshotPromise->future().isStarted(); }));
        view.hide();
        // The result comes after hide(), while the page still exists, and must not be stored in
        // its state.
        snapshotPromise->addResult(realisticSnapshot());
        snapshotPromise->finish();
        QTest::qWait(50);
        EXPECT_FALSE(view.state().snapshot.has_value()); // dropped: it arrived after the page was hidden
    }

    // This page is not shown, so it asks for no snapshot and the finished promise above is not
    // used a second time. Only the boost is under way when the page is deleted.
    auto* view = new SystemMonitorView(source);
    // With the flag on, the request goes straight to the boost, without a sheet that would have to
    // be confirmed first.
    SettingsStore::shared().setBoolean(QStringLiteral("mac.monitor.skipMemoryBoostConfirmation"), true);
    view->requestMemoryBoost();
    EXPECT_TRUE(view->state().isBoosting);
    delete view;
    boostPromise->addResult(qint64(1) << 30);
    boostPromise->finish();
    QTest::qWait(50); // the result has no screen to go to, and must not crash
}

TEST_F(SystemMonitorViewTest, ConfirmationsFollowTheirSkipFlags)
{
    struct Case {
        const char* name;
        bool skip;
        bool remember;
        bool confirm;
        int expectedPosts;
    };
    // In the last case the box is ticked but the sheet is cancelled: nothing is posted and the
    // flag stays off, because ticking counts only together with confirming.
    const QList<Case> cases{
        {"skipped", true, false, false, 1},
        {"confirmed", false, false, true, 1},
        {"confirmed and remembered", false, true, true, 1},
        {"cancelled with the box ticked", false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSkipFlags();
        const QString junkKey = QStringLiteral("mac.monitor.skipJunkCleanConfirmation");
        SettingsStore::shared().setBoolean(junkKey, c.skip);
        CountingSource fake;
        SystemMonitorView view(fake.source());
        view.show();
        int posts = 0;
        QObject::connect(&NotificationHub::shared(), &NotificationHub::posted, &view,
                         [&](const QString& name, const QVariant& object) {
                             if (name == Notifications::OpenTool
                                 && object.toString() == QStringLiteral("mac-junk-cleaner"))
                                 ++posts;
                         });
        view.requestJunkClean();
        auto* dialog = view.findChild<MonitorConfirmationDialog*>();
        if (c.skip) {
            // With the flag on, no sheet is made at all, and the request to open the cleaner is
            // posted directly.
            EXPECT_EQ(dialog, nullptr);
        } else {
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->isModal());
            auto* remember = dialog->findChild<QCheckBox*>(QStringLiteral("monitor-confirmation-remember"));
            EXPECT_FALSE(remember->isChecked()); // always opens unticked
            remember->setChecked(c.remember);
            dialog
                ->findChild<QPushButton*>(c.confirm ? QStringLiteral("monitor-confirmation-confirm")
                                                    : QStringLiteral("monitor-confirmation-cancel"))
                ->click();
        }
        (void)RealWait::until([&] { return posts >= c.expectedPosts; });
        // When no post is expected, the wait above ends at once, because 0 >= 0. This pause gives
        // an unwanted post time to arrive, and a second one in the other cases.
        QTest::qWait(20);
        EXPECT_EQ(posts, c.expectedPosts);
        // The flag ends up on if it was on before or if the box was ticked and the sheet
        // confirmed. Confirming alone leaves it off.
        EXPECT_EQ(SettingsStore::shared().boolean(junkKey), c.skip || (c.remember && c.confirm));
        EXPECT_FALSE(view.state().activeConfirmation.has_value());
        // The boost's flag is never touched by the junk-clean sheet.
        EXPECT_FALSE(SettingsStore::shared().boolean(QStringLiteral("mac.monitor.skipMemoryBoostConfirmation")));
    }
}

TEST_F(SystemMonitorViewTest, JunkCleanSheetSaysWhatTheCleanerDoesInEachLanguage)
{
    // The cleaner looks at Downloads (installers go to the Trash, unfinished downloads are
    // deleted) and never at app settings: the sheet says so, in the chosen language.
    const QString whatItCleans = QStringLiteral(
        "整机扫描只查看这几处：应用缓存、运行与崩溃日志、废纸篓、开发工具的构建缓存，以及“下载”文件夹中的安装包与未下载完的临时文件。清理时安装包会移到废纸篓，其余所选项目将被永久删除。您的文档、照片、应用设置和系统文件都不在扫描范围内。");
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        // Set before the sheet is built, so that its labels and the expected text below are in the
        // same language.
        SettingsStore::shared().setString(QStringLiteral("app.language"), QString::fromLatin1(language));
        MonitorConfirmationDialog dialog(MonitorActionConfirmationType::JunkClean);
        QStringList texts;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(AppLocalization::string(whatItCleans))) << language;
        // Neither phrase may appear in any label. The expected sentence passes although it speaks
        // of the Downloads folder, because there a closing quotation mark stands between 下载 and
        // 文件.
        for (const QString& text : texts) {
            EXPECT_FALSE(text.contains(QStringLiteral("已卸载应用")) || text.contains(QStringLiteral("下载文件")))
                << language << ": " << text.toStdString();
        }
        dialog.show();
        QTest::qWait(50);
        saveScreenshot(&dialog, QStringLiteral("monitor-junk-clean-sheet-") + QString::fromLatin1(language));
        // The comparison above uses the same translation on both sides and would also pass with an
        // untranslated text. For English, the words themselves are checked too.
        if (QLatin1String(language) == QLatin1String("en")) {
            const QString english = AppLocalization::string(whatItCleans);
            EXPECT_TRUE(english.contains(QStringLiteral("Downloads"))
                        && english.contains(QStringLiteral("moved to the Trash")));
        }
    }
}

TEST_F(SystemMonitorViewTest, MemoryLegendNamesWiredMemoryAsLinked)
{
    CountingSource fake;
    SystemMonitorView view(fake.source());
    view.show();
    ASSERT_TRUE(RealWait::until([&] { return view.state().snapshot.has_value(); }));
    QStringList legend;
    // Legend entries are recognised by the colon and space between name and figure; other labels
    // with that pattern are gathered as well, which does no harm to a search by prefix.
    for (QLabel* label : view.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral(": ")))
            legend << label->text();
    const QString wired = AppLocalization::string(QStringLiteral("联动")) + QStringLiteral(": ");
    EXPECT_TRUE(std::any_of(legend.cbegin(), legend.cend(), [&](const QString& t) { return t.startsWith(wired); }))
        << legend.join(u" | ").toStdString();
    EXPECT_FALSE(legend.join(u' ').contains(QStringLiteral("内核: ")));
}

TEST_F(SystemMonitorViewTest, FiguresThatCouldNotBeReadShowADashNeverAnEstimate)
{
    CountingSource fake;
    // Only the flags change; the figures stay in the snapshot. A page that ignored a flag would
    // therefore show a figure, and the search below would find it.
    fake.snapshot.memoryMeasured = false;
    fake.snapshot.diskMeasured = false;
    fake.snapshot.cpuMeasured = false;
    SystemMonitorView view(fake.source());
    view.show();
    ASSERT_TRUE(RealWait::until([&] { return view.state().snapshot.has_value(); }));
    QStringList texts;
    for (QLabel* label : view.findChildren<QLabel*>())
        if (label->isVisibleTo(&view))
            texts << label->text();
    const QString shown = texts.join(u" | ");
    // The fixture's figures must not appear anywhere; each reads as not measured instead.
    for (const QString& figure : {ByteCountFormatter::memoryString(qint64(fake.snapshot.memoryTotalBytes)),
                                  ByteCountFormatter::fileString(fake.snapshot.diskTotalBytes),
                                  ByteCountFormatter::memoryString(fake.snapshot.diskFreeBytes),
                                  MonitorDisplay::percentText(fake.snapshot.cpuLoadRatio)})
        EXPECT_FALSE(shown.contains(figure)) << figure.toStdString() << " in " << shown.toStdString();
    // At least one mark each for memory, disk and processor, the three groups switched off above.
    EXPECT_GE(shown.count(AppLocalization::string(QStringLiteral("monitor.not-measured"))), 3) << shown.toStdString();
    EXPECT_TRUE(shown.contains(AppLocalization::string(QStringLiteral("联动")) + QStringLiteral(": —")));
}

TEST_F(SystemMonitorViewTest, BoostRunsBehindItsSheetAndReportsTheMeasuredChange)
{
    CountingSource fake;
    SystemMonitorView view(fake.source());
    view.show();
    ASSERT_TRUE(RealWait::until([&] { return view.state().snapshot.has_value(); }));

    child<QPushButton>(view, "monitor-boost-button")->click();
    auto* dialog = view.findChild<MonitorConfirmationDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Opening the sheet must not start anything; the boost waits for the confirm button.
    EXPECT_EQ(*fake.boosts, 0);
    dialog->findChild<QCheckBox*>()->setChecked(true);
    dialog->findChild<QPushButton*>(QStringLiteral("monitor-confirmation-confirm"))->click();
    ASSERT_TRUE(RealWait::until([&] { return view.state().boostFeedback.has_value(); }));
    EXPECT_EQ(*fake.boosts, 1);
    EXPECT_FALSE(view.state().boostFeedback->contains(QStringLiteral("释放 "))); // no claim of freeing
    EXPECT_TRUE(child<QWidget>(view, "monitor-feedback-card")->isVisible());

    // Remembered: the next request boosts at once, and the restore control appears.
    EXPECT_TRUE(RealWait::until([&] { return !view.findChild<MonitorConfirmationDialog*>(); }));
    EXPECT_TRUE(child<QPushButton>(view, "monitor-restore-confirmations")->isVisible());
    view.requestMemoryBoost();
    // Means something only because the first sheet was waited away above. A closed sheet that had
    // not been deleted yet would be found here as well.
    EXPECT_EQ(view.findChild<MonitorConfirmationDialog*>(), nullptr);
    ASSERT_TRUE(RealWait::until([&] { return *fake.boosts == 2; }));

    child<QPushButton>(view, "monitor-restore-confirmations")->click();
    // Restoring clears the stored flag, reports it in the feedback card's text and hides its own
    // button, since no remembered choice is left to undo.
    EXPECT_FALSE(SettingsStore::shared().boolean(QStringLiteral("mac.monitor.skipMemoryBoostConfirmation")));
    EXPECT_EQ(view.state().boostFeedback, AppLocalization::string(QStringLiteral("已恢复所有操作的确认与安全提示。")));
    EXPECT_FALSE(child<QPushButton>(view, "monitor-restore-confirmations")->isVisible());
}

TEST_F(SystemMonitorViewTest, ProcessListShowsTheRankedRowsInTheChosenOrder)
{
    CountingSource fake;
    // Replaced before source() copies it. All 35 rows have to be shown, so the page may not cut
    // the list short.
    fake.snapshot = realisticSnapshot(35);
    SystemMonitorView view(fake.source());
    view.resize(1100, 900);
    view.show();
    ASSERT_TRUE(RealWait::until([&] { return view.state().snapshot.has_value(); }));
    const auto visibleRows = [&view] { return shownRows(view); };
    EXPECT_EQ(visibleRows().size(), 35);
    EXPECT_EQ(visibleRows().first()->processId(), 101);

    child<QPushButton>(view, "monitor-ring-cpu-action")->click(); // sort by processor use
    EXPECT_EQ(view.state().processSortBy, 1);
    const QList<ProcessRowView*> rows = visibleRows();
    EXPECT_EQ(rows.first()->processId(), 101); // 12.4 % leads
    // Rows 0 and 4 of the snapshot are copies of the same entry, both at 12.4 %, so 101 must come
    // before 1101. A sort that does not keep equal rows in order could swap them.
    EXPECT_EQ(rows[1]->processId(), 1101);     // equal figures keep the snapshot's order

    child<QPushButton>(view, "monitor-tab-hardware")->click();
    EXPECT_TRUE(visibleRows().isEmpty());
    EXPECT_TRUE(child<QWidget>(view, "monitor-hardware-section")->isVisible());
    EXPECT_TRUE(view.isPolling()); // switching tabs does not stop polling
}

TEST_F(SystemMonitorViewTest, RowsKeepTheirPlaceAndSizeWhileTheListChangesLength)
{
    CountingSource fake;
    fake.snapshot = realisticSnapshot(12);
    SystemMonitorView view(fake.source());
    // The poller is a child of the page, so the test can send its signal by hand and choose the
    // length of each new list instead of waiting for samples.
    auto* poller = view.findChild<MonitorPoller*>();
    ASSERT_NE(poller, nullptr);
    // Twelve rows nearly fill this page: the list crossing its height is where rows got squeezed.
    view.resize(1180, 1500);
    view.show();
    ASSERT_TRUE(RealWait::until([&] { return view.state().snapshot.has_value(); }));
    QCoreApplication::processEvents();
    ProcessRowView* first = shownRows(view).first();
    const QRect firstGeometry = first->geometry();
    EXPECT_EQ(firstGeometry.height(), first->sizeHint().height());

    // Counts the times the first row changes height on the way, even for a moment: each time
    // every row was laid out and repainted.
    struct Watcher : QObject {
        int resizes = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Resize) {
                const auto* resize = static_cast<QResizeEvent*>(event);
                // Adds 1 only when the height differs. A change of width alone is not counted.
                resizes += resize->size().height() != resize->oldSize().height();
            }
            // The event is only watched. Returning true would keep it from the row and change the
            // layout under test.
            return false;
        }
    } watcher;
    first->installEventFilter(&watcher);
    // Starting from 12 rows, the list changes by +1, -1, +2, -3, +2 and -1, so it grows and
    // shrinks on both sides of its starting length.
    for (const int count : {13, 12, 14, 11, 13, 12}) {
        Q_EMIT poller->snapshotArrived(realisticSnapshot(count));
        QCoreApplication::processEvents();
        // The first pass can post new layout events, and the second handles them, so the heights
        // are read after the layout has settled.
        QCoreApplication::processEvents();
        const QList<ProcessRowView*> rows = shownRows(view);
        ASSERT_EQ(rows.size(), count);
        for (ProcessRowView* row : rows)
            EXPECT_EQ(row->height(), row->sizeHint().height()) << count << " rows";
    }
    // The heights checked in the loop are those after each update. This also catches a row that
    // was squeezed for a moment and then went back.
    EXPECT_EQ(watcher.resizes, 0);
    EXPECT_EQ(first->y(), firstGeometry.y());
    first->removeEventFilter(&watcher);
}

TEST_F(SystemMonitorViewTest, ExpandingARowMeasuresItsCacheFolder)
{
    // The same folder under the test home that the fixture gives to process 101, so expanding that
    // row finds a real file to measure.
    QDir(TestEnvironment::home()).mkpath(QStringLiteral(".cache/mozilla"));
    QFile file(TestEnvironment::home() + QStringLiteral("/.cache/mozilla/cache.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(64 * 1024, 'x'));
    file.close();

    CountingSource fake;
    SystemMonitorView view(fake.source());
    view.resize(1100, 1400);
    view.show();
    ASSERT_TRUE(RealWait::until([&] { return view.state().snapshot.has_value(); }));
    view.toggleProcess(101);
    // The size is not there as soon as the row is toggled, so the test waits for it to reach the
    // state.
    ASSERT_TRUE(RealWait::until([&] { return view.state().selectedProcessCacheSize.has_value(); }));
    // A lower bound, 65536 bytes for the one file written above, so the check does not depend on
    // how the folder itself is counted.
    EXPECT_GE(*view.state().selectedProcessCacheSize, 64 * 1024);
    EXPECT_TRUE(child<QLabel>(view, "monitor-process-cache-size")->isVisible());
    saveScreenshot(&view, QStringLiteral("system-monitor-expanded-row"));

    view.toggleProcess(102); // no cache folder: the old size goes
    EXPECT_FALSE(view.state().selectedProcessCacheSize.has_value());
    // Toggling the open row a second time closes it, while toggling a different one, as above,
    // moves the expansion there.
    view.toggleProcess(102);
    EXPECT_FALSE(view.state().expandedProcessID.has_value());
}

TEST_F(SystemMonitorViewTest, ScreenshotsWithFakeAndLiveFigures)
{
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        // Has to come before the fake source is made, because the fixture composes its interface,
        // uptime and insight texts in the language chosen at that moment.
        TestEnvironment::useLanguage(QString::fromLatin1(language));
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(language);
        CountingSource fake;
        SystemMonitorView view(fake.source());
        view.resize(1180, 1500);
        view.show();
        ASSERT_TRUE(RealWait::until([&] { return view.state().snapshot.has_value(); }));
        view.toggleProcess(101);
        EXPECT_FALSE(saveScreenshot(&view, QStringLiteral("system-monitor-fake") + suffix).isEmpty());
        view.selectTab(1);
        EXPECT_FALSE(saveScreenshot(&view, QStringLiteral("system-monitor-hardware") + suffix).isEmpty());
        for (MonitorActionConfirmationType type :
             {MonitorActionConfirmationType::MemoryBoost, MonitorActionConfirmationType::JunkClean}) {
            MonitorConfirmationDialog sheet(type, &view);
            // The sheet is not shown before the grab, so it has to be given its proper size here.
            sheet.adjustSize();
            EXPECT_FALSE(saveScreenshot(&sheet, QStringLiteral("system-monitor-sheet-")
                                                    + MonitorActionConfirmation::rawValue(type) + suffix)
                             .isEmpty());
        }
    }
    // The loop ends in Traditional Chinese, so the language is set back before the live page is
    // built.
    TestEnvironment::useLanguage(QStringLiteral("en"));

    // Built without a source, the page shows live figures. They differ from run to run, so the
    // test asks only that a snapshot arrives and a picture is saved.
    SystemMonitorView live;
    live.resize(1180, 1500);
    live.show();
    ASSERT_TRUE(RealWait::until([&] { return live.state().snapshot.has_value(); }));
    QTest::qWait(200); // let the first layout settle before the grab
    EXPECT_FALSE(saveScreenshot(&live, QStringLiteral("system-monitor-live")).isEmpty());
}
