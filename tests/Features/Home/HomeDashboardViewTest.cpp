/*
 * Drives the Home page and its parts in a real Qt event loop and checks what they show, what they
 * emit and when they repaint or poll. The dashboard tests share a fixture whose fake scan, clean,
 * snapshot and boost functions read and write fixture members, so a test steers the page by
 * changing a member and waiting for the model to pick it up. The scan stays open until a test
 * completes it, while the other fakes answer at once. Separate tests compare the ring and card
 * frame with reference pictures pixel by pixel, and run the page inside the root window with its
 * own data sources. Because updates arrive through the event loop, checks follow a bounded wait
 * for a state instead of reading it straight after an action.
 */
#include "Features/Home/HomeDashboardView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/SettingsStore.h"
#include "Features/Home/DesktopRootView.h"
#include "Features/Home/HomeCardStyle.h"
#include "Features/Home/HomeDashboardModel.h"
#include "Features/Home/HomeHealthScanCard.h"
#include "Features/Home/HomeRecentItemsSection.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Platform/SystemMonitor/MonitorPoller.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/GaugeRingView.h"
#include "Shared/Components/JunkCleanConfirmationDialog.h"
#include "Shared/MonitorDisplay.h"
#include "Support/OpenFiles.h"
#include "Support/PaintCounter.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QClipboard>
#include <QFutureInterface>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>

#include <gtest/gtest.h>

namespace {

using DashDest = SidebarDestination;
using DashTestPhase = HomeHealthScanState::Phase;

// Wraps a value in a future that is already finished, so a fake data source answers without a
// worker thread.
template <typename T>
QFuture<T> dashReady(const T& value)
{
    return QtFuture::makeReadyFuture(value);
}

// The item's name is the last path component: ".cache/pip/wheel.whl" gives "wheel.whl". Every item
// is in the app-caches category and marked safe to clean, matching the group that finishScan
// reports.
JunkItem dashItem(const QString& path, qint64 size)
{
    return JunkItem(path, path.section(u'/', -1), size, JunkCategoryType::appCaches, JunkSafetyLevel::safeToClean,
                    std::nullopt, false);
}

// The ratios are picked against the checks below: disk at 0.91 raises the disk banner, while
// memory at 0.62 reads "62%" and leaves the banner to the disk. Changing a figure here changes
// several expectations.
SystemResourceSnapshot dashSample()
{
    SystemResourceSnapshot s;
    s.memoryTotalBytes = 16ull << 30;
    s.memoryUsageRatio = 0.62;
    s.diskUsageRatio = 0.91;
    s.diskFreeBytes = 42000000000;
    s.cpuLoadRatio = 0.27;
    // Shown as "348 KB/s", because the display divides by 1024: 356000 / 1024 = 347.66, rounded
    // up.
    s.downloadBytesPerSec = 356000;
    s.uploadBytesPerSec = 1800;
    for (int i = 0; i < 30; ++i) {
        // Gives the charts a smooth wave: downloads swing between 50000 and 350000, uploads
        // between 10000 and 30000, so neither history dips below zero.
        s.downloadSpeedHistory.append(200000 + 150000 * std::sin(i / 3.0));
        s.uploadSpeedHistory.append(20000 + 10000 * std::cos(i / 4.0));
    }
    // Four processes, largest first, while the expanded card shows three. Their sum, 1800 + 950 +
    // 420 + 80 = 3250 MiB, feeds the memory estimate checked after the health scan.
    const QList<std::tuple<QString, qint64, QString, QString>> processes{
        {QStringLiteral("Firefox"), 1800ll << 20, QStringLiteral("firefox-cache"), QStringLiteral("网页浏览器")},
        {QStringLiteral("Visual Studio Code"), 950ll << 20, QString(), QStringLiteral("开发者工具")},
        {QStringLiteral("Thunderbird"), 420ll << 20, QString(), QStringLiteral("即时通讯")},
        {QStringLiteral("Terminal"), 80ll << 20, QString(), QStringLiteral("系统核心")}};
    qint32 id = 100;
    for (const auto& [name, bytes, cache, category] : processes) {
        ProcessMemoryInfo p;
        p.id = ++id;
        p.name = p.displayName = name;
        p.residentBytes = bytes;
        p.iconSystemImage = QStringLiteral("app.fill");
        p.category = category;
        // Only Firefox gets a cache path, which is what makes exactly one process row offer the
        // clean-cache button.
        if (!cache.isEmpty())
            p.associatedCachePath = QStringLiteral("/home/user/.cache/") + cache;
        s.topProcesses.append(p);
    }
    return s;
}

// A pulse ring as drawn the plain way, straight onto a transparent picture.
QImage plainRing(int side, double lineWidth, int iconSide, double trim, const QColor& color, const QString& icon,
                 bool measured)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen straddles the path, so the circle is inset by half the line width to keep the stroke
    // inside the picture. For side 34 and width 3.5 it runs from 1.75 to 32.25.
    const QRectF circle =
        QRectF(0, 0, side, side).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QColor track = color;
    track.setAlphaF(0.15f);
    painter.setPen(QPen(track, lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    // An unmeasured figure gets the faint track and the icon but no arc, whatever its ratio.
    if (measured) {
        painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 90 * 16 puts the start at the top, and the negative span runs clockwise: a
        // trim of 0.25 gives -1440, a quarter turn.
        painter.drawArc(circle, 90 * 16, -int(std::lround(trim * 360.0 * 16.0)));
    }
    painter.drawImage(QRectF((side - iconSide) / 2.0, (side - iconSide) / 2.0, iconSide, iconSide),
                      SymbolImage::image(icon, QSize(iconSide, iconSide), color, 1.0));
    return image;
}

// The conversion gives the grab the same pixel format as plainRing's picture; QImage equality also
// takes the format into account, so equal pixels alone would not be enough.
QImage ringPicture(GaugeRingView& ring)
{
    return ring.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A dashboard over a junk cleaner and a monitor that answer what the test says.
class DashboardViewTest : public ::testing::Test {
protected:
    // Builds the fakes before the model, since the model receives them in its constructor. The
    // lambdas capture the fixture by pointer and read its members at call time, which lets a test
    // change the answers after the view is up.
    void SetUp() override
    {
        m_items = {dashItem(m_dir.filePath(QStringLiteral(".cache/thumbnails/a.png")), 120000000),
                   dashItem(m_dir.filePath(QStringLiteral(".cache/pip/wheel.whl")), 36000000)};
        JunkCleanerJobs jobs;
        jobs.scan = [this](const std::optional<QString>&, JunkCleanerService::ScanProgress) {
            // Hands out the gate's future, so the scan hangs at a known point until finishScan.
            // There is one gate per fixture, so a second scan in the same test would get the same,
            // already finished, future.
            return m_scanGate.future();
        };
        // Records what it was asked to remove, then reports a partial success whatever the list:
        // one item and 120000000 bytes removed, and the last item refused. It needs a non-empty
        // list because it reads items.last().
        jobs.clean = [this](const QList<JunkItem>& items, bool, JunkCleanerService::CleanProgress) {
            m_cleaned = items;
            JunkCleanResult result;
            result.cleanedBytes = 120000000;
            result.successCount = 1;
            result.failedCount = 1;
            result.failures.append({items.last().path(), items.last().name, JunkRemovalOutcome::failed,
                                    QStringLiteral("Permission denied")});
            return dashReady(result);
        };
        MonitorDataSource monitor;
        // Copies m_sample on each call, so a change to the member shows up with the next poll, not
        // at once.
        monitor.fetchSnapshot = [this] { return dashReady(m_sample); };
        monitor.fetchHardwareInfo = [] {
            SystemHardwareInfo info;
            info.modelName = QStringLiteral("ThinkPad X1");
            info.chipName = QStringLiteral("Intel Core i7-1365U");
            info.coreCount = 12;
            info.physicalMemoryBytes = 32ull << 30;
            return dashReady(info);
        };
        // Reports zero bytes freed and leaves m_sample alone, so a boost run here never shows a
        // drop in used memory.
        monitor.executeTurboMemoryBoost = [this] {
            ++m_boosts;
            return dashReady(qint64(0));
        };
        auto* model = new HomeDashboardModel(jobs, monitor);
        // Removes the pauses between scan steps, so the tests wait for states and not for the
        // pacing of the animation.
        model->setStepDelayMs(0);
        // Marks the gate as running before a scan can ask for its future, so that future counts as
        // pending until reportFinished.
        m_scanGate.reportStarted();
        // The hour comes from m_hour through a callback instead of the system clock, which makes
        // the greeting predictable and lets a test move the time of day.
        m_view = std::make_unique<HomeDashboardView>(model, ToolDefinition::desktopRelease(), nullptr,
                                                     [this] { return m_hour; });
        m_view->resize(1000, 1500);
        m_view->show();
        QApplication::processEvents();
    }
    // A test that never completes the scan would otherwise leave a pending future behind. The
    // check keeps the gate from being finished twice after finishScan. This runs while m_view
    // still exists.
    void TearDown() override
    {
        if (!m_scanGate.isFinished())
            m_scanGate.reportFinished();
    }
    // Looks for a QPushButton unless told otherwise. The type is part of the search: a QToolButton
    // such as the expand arrow must be asked for by its own type, or the result is null.
    template <typename T = QPushButton>
    T* find(const QString& name) const
    {
        return m_view->findChild<T*>(name);
    }
    // The label must exist, because the lookup result is dereferenced directly.
    QString text(const QString& name) const { return find<QLabel>(name)->text(); }
    // Layouts settle over a few event-loop turns after a text changes.
    void shot(const QString& name)
    {
        QTest::qWait(30);
        saveScreenshot(m_view.get(), name);
    }
    // The result has to be reported before the finish, since a finished QFutureInterface ignores
    // later results. The group holds both fixture items, 120000000 + 36000000 = 156000000 bytes.
    void finishScan()
    {
        m_scanGate.reportResult(
            JunkScanResult({JunkGroup{JunkCategoryType::appCaches, JunkSafetyLevel::safeToClean, m_items}}));
        m_scanGate.reportFinished();
    }

    // Members are destroyed in reverse order, so m_view, declared last, goes first. The items,
    // gate, sample and counters that the fakes reach through the fixture pointer must stay
    // declared above it.
    QTemporaryDir m_dir;
    QList<JunkItem> m_items;
    QList<JunkItem> m_cleaned;
    QFutureInterface<JunkScanResult> m_scanGate;
    SystemResourceSnapshot m_sample = dashSample();
    int m_hour = 9;
    int m_boosts = 0;
    std::unique_ptr<HomeDashboardView> m_view;
};

} // namespace

TEST_F(DashboardViewTest, HeaderAndPulseShowTheSampleOnceItArrives)
{
    // An assertion, not an expectation: the labels below have no sample to show until the first
    // poll has been delivered.
    ASSERT_TRUE(RealWait::until([&] { return m_view->model()->state().snapshot.has_value(); }));
    EXPECT_EQ(text(QStringLiteral("home-greeting")), AppLocalization::string(QStringLiteral("home.greeting.morning")));
    EXPECT_EQ(text(QStringLiteral("home-model-badge")), u"ThinkPad X1");
    EXPECT_TRUE(text(QStringLiteral("home-hardware")).contains(u"Intel Core i7-1365U"));
    EXPECT_EQ(text(QStringLiteral("home-gauge-memory-value")), u"62%");
    EXPECT_EQ(text(QStringLiteral("home-pulse-download")), u"348 KB/s");
    EXPECT_TRUE(find<QWidget>(QStringLiteral("home-health-banner"))->isVisible());
    EXPECT_TRUE(text(QStringLiteral("home-banner-title")).contains(u"91")) << "the disk banner wins at 91 %";

    // The details start folded and stay in the widget tree, so visibility is what tells folded
    // from expanded.
    EXPECT_FALSE(find<QWidget>(QStringLiteral("home-pulse-details"))->isVisible());
    find<QToolButton>(QStringLiteral("home-pulse-expand"))->click();
    EXPECT_TRUE(find<QWidget>(QStringLiteral("home-pulse-details"))->isVisible());
    EXPECT_EQ(m_view->findChildren<QWidget*>(QStringLiteral("home-pulse-process")).size(), 3);
    EXPECT_EQ(m_view->findChildren<QPushButton*>(QStringLiteral("home-pulse-clean-cache")).size(), 1)
        << "only a program with a cache folder offers to clean it";
    shot(QStringLiteral("home-dashboard-expanded"));
    // The narrowest page the window allows (its minimum width less the sidebar) still holds every section.
    m_view->resize(690, 1500);
    shot(QStringLiteral("home-dashboard-narrow"));
    auto* scroll = m_view->findChild<QScrollArea*>(QStringLiteral("home-scroll"));
    // If the content's minimum width were greater than the viewport's, part of the page would be
    // cut off or need sideways scrolling. The screenshot just before also gives the resized layout
    // time to settle.
    EXPECT_LE(m_view->findChild<QWidget*>(QStringLiteral("home-content"))->minimumSizeHint().width(),
              scroll->viewport()->width());

    m_view->hide();
    EXPECT_FALSE(m_view->model()->isPolling()) << "no sampling while the page is not shown";
    m_view->show();
    EXPECT_TRUE(m_view->model()->isPolling());
}

TEST_F(DashboardViewTest, HealthScanShowsWhatItWillRemoveAndReportsWhatStayed)
{
    shot(QStringLiteral("home-dashboard-idle"));
    auto* controls = find<QStackedWidget>(QStringLiteral("home-health-controls"));
    find(QStringLiteral("home-health-start"))->click();
    // With the gate still closed the staged progress comes to rest at 0.55, which makes it a
    // stable point to inspect the scanning page. The comparison is exact, so changing that step in
    // the model means changing it here.
    ASSERT_TRUE(RealWait::until([&] { return m_view->model()->state().scan.progress == 0.55; }));
    EXPECT_EQ(controls->currentIndex(), 1);
    EXPECT_EQ(text(QStringLiteral("home-health-subtitle")),
              AppLocalization::string(QStringLiteral("正在排查下载残留与安装包碎片…")));
    shot(QStringLiteral("home-dashboard-scanning"));

    finishScan();
    ASSERT_TRUE(RealWait::until([&] { return m_view->model()->state().scan.phase == DashTestPhase::scanned; }));
    EXPECT_EQ(text(QStringLiteral("home-health-amount")), ByteCountFormatter::fileString(156000000));
    // The estimate is 15 % of the memory held by the four sample processes: 3250 MiB * 0.15 =
    // 487.5 MiB. The process missing from the three visible rows counts too.
    EXPECT_TRUE(text(QStringLiteral("home-health-memory-chip"))
                    .contains(ByteCountFormatter::memoryString(qint64((1800ll + 950 + 420 + 80) * 1048576 * 0.15))))
        << "the memory figure is the labelled estimate";
    shot(QStringLiteral("home-dashboard-results"));

    find(QStringLiteral("home-health-clean"))->click();
    JunkCleanConfirmationDialog* dialog = m_view->healthScanCard()->confirmation();
    ASSERT_TRUE(dialog) << "the clean asks first";
    EXPECT_EQ(dialog->listedPaths(), (QStringList{m_items[0].path(), m_items[1].path()}));
    // The fake fills m_cleaned when it is called, so an empty list proves that nothing was handed
    // to the cleaner before the dialog was accepted.
    EXPECT_TRUE(m_cleaned.isEmpty());
    dialog->accept();
    ASSERT_TRUE(RealWait::until([&] { return m_view->model()->state().scan.phase == DashTestPhase::cleaned; }));
    EXPECT_EQ(m_cleaned, m_items);
    // The fake reports 120000000 bytes removed out of 156000000 found, so this tells the two
    // figures apart.
    EXPECT_EQ(text(QStringLiteral("home-health-amount")), ByteCountFormatter::fileString(120000000))
        << "what was removed, not what was found";
    EXPECT_TRUE(text(QStringLiteral("home-health-report")).contains(u"Permission denied"));
    // The fake refuses the last item of the list, which is m_items[1].
    EXPECT_TRUE(text(QStringLiteral("home-health-report")).contains(m_items[1].path()));
    EXPECT_TRUE(find(QStringLiteral("home-health-again"))->isVisible());
    shot(QStringLiteral("home-dashboard-cleaned"));
}

// Clicks each button and checks the one signal it should cause. The first sample must be in,
// because the banner and the process rows are filled from it.
TEST_F(DashboardViewTest, ControlsAskForTheRightPages)
{
    ASSERT_TRUE(RealWait::until([&] { return m_view->model()->state().snapshot.has_value(); }));
    find<QToolButton>(QStringLiteral("home-pulse-expand"))->click();
    QSignalSpy tools(m_view.get(), &HomeDashboardView::toolRequested);
    QSignalSpy destinations(m_view.get(), &HomeDashboardView::destinationRequested);
    // The banner's button depends on the banner shown: with the disk at 91 % it asks for the junk
    // cleaner, while under the memory banner the same button runs the boost.
    const QList<std::pair<QString, QString>> toolButtons{
        {QStringLiteral("home-quick-tool-mac-junk-cleaner"), QStringLiteral("mac-junk-cleaner")},
        {QStringLiteral("home-quick-tool-scan-ocr"), QStringLiteral("scan-ocr")},
        {QStringLiteral("home-quick-tool-pdf-compress"), QStringLiteral("pdf-compress")},
        {QStringLiteral("home-pulse-junk"), QStringLiteral("mac-junk-cleaner")},
        {QStringLiteral("home-pulse-clean-cache"), QStringLiteral("mac-junk-cleaner")},
        {QStringLiteral("home-banner-action"), QStringLiteral("mac-junk-cleaner")},
    };
    for (const auto& [button, id] : toolButtons) {
        ASSERT_TRUE(find(button)) << button.toStdString();
        find(button)->click();
        // Must stop the test on failure, because takeFirst needs a non-empty list. Taking the
        // signal out also empties the spy, so the next button is again expected to leave exactly
        // one.
        ASSERT_EQ(tools.size(), 1) << button.toStdString();
        EXPECT_EQ(tools.takeFirst().at(0).toString(), id) << button.toStdString();
    }
    const QList<std::pair<QString, DashDest>> destinationButtons{
        {QStringLiteral("home-view-monitor"), DashDest::systemMonitor()},
        {QStringLiteral("home-pulse-ranking"), DashDest::systemMonitor()},
        {QStringLiteral("home-pulse-monitor"), DashDest::systemMonitor()},
        {QStringLiteral("home-all-tools"), DashDest::allTools()},
        {QStringLiteral("home-category-documents"), DashDest::category(ToolCategory::Documents)},
        {QStringLiteral("home-category-conversion"), DashDest::category(ToolCategory::Conversion)},
        {QStringLiteral("home-recent-view-all"), DashDest::recent()},
    };
    for (const auto& [button, destination] : destinationButtons) {
        ASSERT_TRUE(find(button)) << button.toStdString();
        find(button)->click();
        ASSERT_EQ(destinations.size(), 1) << button.toStdString();
        EXPECT_EQ(destinations.takeFirst().at(0).value<DashDest>(), destination) << button.toStdString();
    }
    // The tool spy was emptied by the first loop, so anything in it now would mean that a
    // destination button also asked for a tool.
    EXPECT_TRUE(tools.isEmpty());
}

TEST_F(DashboardViewTest, MemoryBannerRunsTheBoostAndThePulseCardReportsTheMeasuredChange)
{
    // The disk has to drop out of the way first, since at 91 % its banner wins over the memory
    // one.
    m_sample.diskUsageRatio = 0.5;
    m_sample.memoryUsageRatio = 0.8;
    // The next sample of the polling loop brings the new figures.
    ASSERT_TRUE(RealWait::until([&] { return text(QStringLiteral("home-banner-title")).contains(u"80"); }));
    find(QStringLiteral("home-banner-action"))->click();
    // Can be checked straight after the click because the fake counts at the moment it is called.
    EXPECT_EQ(m_boosts, 1);
    ASSERT_TRUE(RealWait::until([&] { return find<QWidget>(QStringLiteral("home-pulse-feedback"))->isVisible(); }));
    EXPECT_EQ(text(QStringLiteral("home-pulse-feedback-text")), MonitorDisplay::boostResult(0))
        << "no freed amount is claimed when used memory did not drop";

    // A figure the monitor could not read shows as unread, never as its stand-in value.
    m_sample.memoryMeasured = false;
    // The ratio is still 0.8 here. The dash and the hidden banner button therefore come from the
    // measured flag alone, not from a lower figure.
    ASSERT_TRUE(RealWait::until([&] { return text(QStringLiteral("home-gauge-memory-value")) == u"—"; }));
    EXPECT_FALSE(find(QStringLiteral("home-banner-action"))->isVisible());
}

// Sends hand-made samples through the poller's signal and counts paint events on twelve widgets.
// Each sample is built from the previous one, so a step changes just the fields it names.
TEST_F(DashboardViewTest, ASampleRedrawsOnlyTheFiguresItChangesOnScreen)
{
    ASSERT_TRUE(RealWait::until([&] { return m_view->model()->state().snapshot.has_value(); }));
    // From here on the samples come from the test alone.
    m_view->model()->disappear();
    auto* poller = m_view->model()->findChild<MonitorPoller*>();
    ASSERT_TRUE(poller);
    // Lets the samples already on their way and the paints they cause run out before counting
    // starts; otherwise they would be blamed on the first hand-made sample.
    QTest::qWait(50);
    const auto ring = [&](const QString& gauge) { return find<QWidget>(gauge)->findChild<GaugeRingView*>(); };
    const QStringList gauges{QStringLiteral("home-gauge-cpu"), QStringLiteral("home-gauge-memory"),
                             QStringLiteral("home-gauge-disk")};
    PaintCounter counter;
    for (const QString& gauge : gauges) {
        counter.watch(ring(gauge));
        counter.watch(find<QLabel>(gauge + QStringLiteral("-value")));
    }
    for (const char* label : {"home-pulse-download", "home-pulse-upload", "home-greeting", "home-hardware",
                              "home-banner-title", "home-health-title"})
        counter.watch(find<QLabel>(QString::fromLatin1(label)));

    // Every figure moves, but less than the screen shows: nothing is drawn again.
    SystemResourceSnapshot nearly = m_sample;
    // Each change stays below what is drawn. The processor keeps reading 27 %, and its arc moves
    // from 97.2 to 97.236 degrees, both nearest to 97.0 on the ring's half-degree steps. The
    // download goes from 347.66 to 347.75 KB/s, still shown as 348.
    nearly.cpuLoadRatio = 0.2701;
    nearly.memoryUsageRatio = 0.6201;
    nearly.diskUsageRatio = 0.9102;
    nearly.diskFreeBytes = 42000100000;
    nearly.downloadBytesPerSec = 356100;
    nearly.uploadBytesPerSec = 1801;
    emit poller->snapshotArrived(nearly);
    QTest::qWait(50);
    EXPECT_TRUE(counter.painted().isEmpty()) << counter.painted().join(u' ').toStdString();

    // A new processor figure reaches its ring and its value, and only those.
    SystemResourceSnapshot busier = nearly;
    busier.cpuLoadRatio = 0.55;
    emit poller->snapshotArrived(busier);
    // The repaints come through the event loop: wait for them, then a moment for any stray one.
    (void)RealWait::until([&] {
        return counter.paints(ring(gauges[0])) > 0
               && counter.paints(find<QLabel>(QStringLiteral("home-gauge-cpu-value"))) > 0;
    });
    QTest::qWait(50);
    EXPECT_EQ(text(QStringLiteral("home-gauge-cpu-value")), u"55%");
    EXPECT_GT(counter.paints(ring(gauges[0])), 0);
    EXPECT_GT(counter.paints(find<QLabel>(QStringLiteral("home-gauge-cpu-value"))), 0);
    // Two names in total means that the ring and the value were painted and the other ten watched
    // widgets were not. No reset is needed before this step, because the list was just checked to
    // be empty.
    EXPECT_EQ(counter.painted().size(), 2) << counter.painted().join(u' ').toStdString();

    // A fuller disk changes the banner's title; a new hour, the greeting.
    counter.reset();
    // Clears the processor paints, so the counts below belong to this sample alone. The watched
    // widgets stay registered.
    SystemResourceSnapshot fuller = busier;
    fuller.diskUsageRatio = 0.93;
    // Twelve is the first hour tried as afternoon. The greeting follows when the next sample
    // arrives, so the hour must change before the signal is emitted.
    m_hour = 12;
    emit poller->snapshotArrived(fuller);
    (void)RealWait::until([&] {
        for (const char* label : {"home-banner-title", "home-greeting", "home-gauge-disk-value"})
            if (counter.paints(find<QLabel>(QString::fromLatin1(label))) == 0)
                return false;
        return true;
    });
    QTest::qWait(50);
    EXPECT_TRUE(text(QStringLiteral("home-banner-title")).contains(u"93"));
    EXPECT_EQ(text(QStringLiteral("home-gauge-disk-value")), u"93%");
    EXPECT_EQ(text(QStringLiteral("home-greeting")),
              AppLocalization::string(QStringLiteral("home.greeting.afternoon")));
    for (const char* label : {"home-banner-title", "home-greeting", "home-gauge-disk-value"})
        EXPECT_GT(counter.paints(find<QLabel>(QString::fromLatin1(label))), 0) << label;
    // The hardware line does not depend on the sample's disk figure or the hour, so it must stay
    // untouched while its neighbours repaint.
    EXPECT_EQ(counter.paints(find<QLabel>(QStringLiteral("home-hardware"))), 0);
}

// Uses one ring for the whole sequence, so that pictures it may have kept from earlier values are
// tested as well as fresh ones.
TEST(HomePulseRingTest, ARingDrawsWhatThePlainDrawingDrawsWhetherNewOrDrawnBefore)
{
    GaugeRingView ring(34, 3.5, 11);
    QColor translucent = MonitorDisplay::cyan();
    translucent.setAlphaF(0.5f);
    // Ratios on the ring's half degrees, so the plain drawing's arc is the same arc.
    const struct {
        double ratio;
        QColor color;
        // The ratio 1.7 must look like the full ring before it, because the reference is capped at
        // 1.0. The last case repeats the first after other colours and ratios, so it checks a ring
        // that has been drawn before.
        bool measured;
    } cases[] = {{0.25, MonitorDisplay::cyan(), true},
                 {0.625, MonitorDisplay::orange(), true},
                 {1.0, MonitorDisplay::purple(), true},
                 {1.7, MonitorDisplay::purple(), true},
                 {0.5, translucent, true},
                 {0.5, MonitorDisplay::cyan(), false},
                 {0.25, MonitorDisplay::cyan(), true}};
    for (const auto& c : cases) {
        ring.setRing(c.ratio, c.color, QStringLiteral("cpu"), c.measured);
        EXPECT_EQ(ringPicture(ring),
                  plainRing(34, 3.5, 11, std::min(c.ratio, 1.0), c.color, QStringLiteral("cpu"), c.measured))
            << c.ratio << " " << c.color.name(QColor::HexArgb).toStdString() << " " << c.measured;
    }
    // A new symbol is never served from the pictures of the old one.
    ring.setRing(0.25, MonitorDisplay::cyan(), QStringLiteral("memorychip"));
    EXPECT_EQ(ringPicture(ring),
              plainRing(34, 3.5, 11, 0.25, MonitorDisplay::cyan(), QStringLiteral("memorychip"), true));

    // Only a change the arc can show paints the ring again.
    ring.show();
    // The first paint after showing has to be over before the counter starts, or it would count as
    // a repaint.
    QTest::qWait(30);
    PaintCounter counter;
    counter.watch(&ring);
    // The arc goes from 90 to 90.144 degrees, which still rounds to 90.0 in half-degree steps. The
    // later 0.26 gives 93.6 degrees, several steps further, and has to paint.
    ring.setRing(0.2504, MonitorDisplay::cyan(), QStringLiteral("memorychip"));
    QTest::qWait(30);
    EXPECT_EQ(counter.paints(&ring), 0) << "less than half a degree";
    ring.setRing(0.26, MonitorDisplay::cyan(), QStringLiteral("memorychip"));
    (void)RealWait::until([&] { return counter.paints(&ring) > 0; });
    EXPECT_GT(counter.paints(&ring), 0);
}

// Renders each card once in full and then piece by piece, and requires identical pixels, for a
// translucent card and an opaque one.
TEST(HomeCardFrameTest, ARepaintOfPartOfACardDrawsWhatAWholePaintDraws)
{
    HomeCardFrame translucent(AppTheme::srgb(1.0, 0.58, 0.0, 0.08), QBrush(AppTheme::srgb(1.0, 0.58, 0.0, 0.2)), 1, 10);
    HomeCardFrame white(Qt::white, QBrush(AppTheme::srgb(0, 0, 0, 0.06)), 1, 14);
    for (HomeCardFrame* card : {&translucent, &white}) {
        card->resize(240, 120);
        QImage whole(card->size(), QImage::Format_ARGB32_Premultiplied);
        // The cards are rendered without the window background flag, so this fill is what shows
        // through a translucent card and outside the rounded corners. The partial image below
        // needs the same colour for the comparison to hold.
        whole.fill(QColor(242, 242, 247));
        card->render(&whole, QPoint(), QRegion(), QWidget::DrawChildren);
        // Inside the outline, on a corner, across the outline.
        for (const QRect part :
             {QRect(40, 30, 60, 40), QRect(0, 0, 30, 30), QRect(5, 50, 120, 20), QRect(200, 90, 40, 30)}) {
            QImage image(card->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(242, 242, 247));
            // Rendering places the region's top left corner at the given offset, so passing
            // part.topLeft() keeps the piece at its own position and lets the same rectangle be
            // cut from both images.
            card->render(&image, part.topLeft(), QRegion(part), QWidget::DrawChildren);
            EXPECT_EQ(image.copy(part), whole.copy(part)) << part.x() << "," << part.y();
        }
    }
}

TEST(HomeDashboardInWindowTest, TilesAndCategoriesOpenTheirPages)
{
    // The setting is shared between the tests in the process and decides the opening page, so each
    // window test writes it before building the root view instead of relying on what an earlier
    // test left.
    SettingsStore::shared().setString(DashDest::settingsKey, DashDest::homeDashboard().rawString());
    DesktopRootView root;
    root.resize(1200, 900);
    root.show();
    QApplication::processEvents();
    ASSERT_TRUE(root.currentPage()->findChild<HomeDashboardView*>());
    root.currentPage()->findChild<QPushButton*>(QStringLiteral("home-quick-tool-pdf-compress"))->click();
    EXPECT_EQ(root.activeToolID(), std::optional<QString>(QStringLiteral("pdf-compress")));
    // Closes the open tool first, so that currentPage is the Home page again when the next button
    // is looked up in it.
    root.closeTool();
    root.currentPage()->findChild<QPushButton*>(QStringLiteral("home-category-enhancement"))->click();
    EXPECT_EQ(root.selectedDestination(), DashDest::category(ToolCategory::Enhancement));
    EXPECT_EQ(root.currentPage()->objectName(), u"page-category-enhancement");
    root.selectDestination(DashDest::homeDashboard());
    root.currentPage()->findChild<QPushButton*>(QStringLiteral("home-view-monitor"))->click();
    EXPECT_EQ(root.selectedDestination(), DashDest::systemMonitor());
    EXPECT_FALSE(root.activeToolID()) << "the monitor is a destination, never a tool page";
}

// Follows the polling flag through show, minimise, restore and hide. Events are processed after
// each step, because the window state change has to reach the page before the flag is read.
TEST(HomeDashboardInWindowTest, AMinimisedOrHiddenWindowDoesNotPoll)
{
    SettingsStore::shared().setString(DashDest::settingsKey, DashDest::homeDashboard().rawString());
    QMainWindow window;
    // Created on the heap because setCentralWidget hands ownership to the window, which deletes
    // it.
    auto* root = new DesktopRootView;
    window.setCentralWidget(root);
    window.resize(1200, 900);
    window.show();
    QApplication::processEvents();
    auto* home = root->currentPage()->findChild<HomeDashboardView*>();
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->model()->isPolling());
    // The window opens with the keyboard on the chosen destination, not in a blinking field.
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
              QStringLiteral("sidebar-row-homeDashboard"));
    window.showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(home->model()->isPolling());
    window.showNormal();
    QApplication::processEvents();
    EXPECT_TRUE(home->model()->isPolling());
    window.hide();
    QApplication::processEvents();
    EXPECT_FALSE(home->model()->isPolling());
}

// Leaving the monitor for Home closes the monitor's files: Home's folded card keeps at most the
// two whole-machine files its summary reads. Home moved out of its window takes no
// samples and holds nothing, though shown.
TEST(HomeDashboardInWindowTest, LeavingTheMonitorForHomeClosesItsFiles)
{
    const QString proc = QStringLiteral("/proc");
    // Taken before the root view exists, so held counts just what the page has opened since, not
    // files the test process already had open.
    const int before = openFilesBelow(proc);
    const auto held = [&] { return openFilesBelow(proc) - before; };
    SettingsStore::shared().setString(DashDest::settingsKey, DashDest::systemMonitor().rawString());
    DesktopRootView root;
    root.resize(1200, 900);
    root.show();
    // Proves that the monitor really holds more than the two files allowed on Home; without it the
    // later limit could pass with nothing ever opened. The long timeout is a ceiling, and the wait
    // ends as soon as the condition holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held() > 2; }, 60000)) << "the monitor reads every process";

    root.selectDestination(DashDest::homeDashboard());
    auto* home = root.currentPage()->findChild<HomeDashboardView*>();
    ASSERT_TRUE(home);
    // Waits for both conditions together: a file count read before Home has its first snapshot
    // would say nothing about what Home keeps open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return home->model()->state().snapshot.has_value() && held() <= 2; }, 60000))
        << held() << " files held on Home";

    // Twice the root's width puts the page wholly beyond the right edge while it still counts as
    // shown. Polling therefore stays on, as checked last, but sampling stops and the files are
    // released.
    home->move(root.width() * 2, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !home->model()->isSampling() && held() <= 0; }, 60000))
        << held() << " files held by Home out of view";
    EXPECT_TRUE(home->model()->isPolling());
}

TEST(HomeRecentItemsSectionTest, NewestThreeCardsWithRevealCopyAndShare)
{
    // Declared before the history and the section, so the directory holding the database is
    // removed after both are gone.
    QTemporaryDir dir;
    HistoryContainer history(dir.filePath(QStringLiteral("history.sqlite")));
    HomeRecentItemsSection section(&history.mainContext());
    EXPECT_TRUE(section.findChild<QWidget*>(QStringLiteral("home-recent-empty")));
    EXPECT_TRUE(section.cards().isEmpty());

    QStringList paths;
    // Writes real files and gives each a time one second later than the last, so the order is
    // certain: out-3.pdf is the newest, and out-0.pdf is the one left out of the three cards.
    for (int i = 0; i < 4; ++i) {
        const QString path = dir.filePath(QStringLiteral("out-%1.pdf").arg(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100 * (i + 1), 'x'));
        file.close();
        paths << path;
        history.mainContext().insert(std::make_shared<ProcessedItem>(path, QStringLiteral("pdf-compress"),
                                                                     QDateTime::currentDateTime().addSecs(i)));
    }
    // The section picks up the inserts through the event loop, so the cards are waited for, not
    // read directly after the last insert.
    ASSERT_TRUE(RealWait::until([&] { return section.cards().size() == 3; }));
    EXPECT_FALSE(section.findChild<QWidget*>(QStringLiteral("home-recent-empty")));
    EXPECT_EQ(section.cards().first()->accessibleName(), u"out-3.pdf") << "newest first";

    QStringList revealed;
    QStringList shared;
    // Replaces the reveal and share actions with recorders before anything is clicked, so the test
    // sees the paths without opening a file manager or a share sheet.
    section.setServices(
        {[&](const QString& path) { revealed << path; }, [&](QWidget*, const QStringList& list) { shared << list; }});
    section.cards().first()->click();
    // Index 0 is the newest card, so each menu action must act on paths[3].
    QMenu* menu = section.createCardMenu(0, &section);
    menu->findChild<QAction*>(QStringLiteral("home-recent-reveal"))->trigger();
    EXPECT_EQ(revealed, (QStringList{paths[3], paths[3]})) << "a click and the first menu entry do the same";
    menu->findChild<QAction*>(QStringLiteral("home-recent-copy-path"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), paths[3]);
    menu->findChild<QAction*>(QStringLiteral("home-recent-share"))->trigger();
    EXPECT_EQ(shared, QStringList{paths[3]});
}
