#include "Platform/SystemMonitor/MonitorPoller.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A source that answers at once and counts samples and releases.
struct PollerCounts {
    std::shared_ptr<int> snapshots = std::make_shared<int>(0);
    std::shared_ptr<int> releases = std::make_shared<int>(0);

    MonitorDataSource source() const
    {
        MonitorDataSource s;
        s.fetchSnapshot = [count = snapshots] {
            ++*count;
            return QtFuture::makeReadyFuture(SystemResourceSnapshot());
        };
        s.fetchHardwareInfo = [] { return QtFuture::makeReadyFuture(SystemHardwareInfo()); };
        s.executeTurboMemoryBoost = [] { return QtFuture::makeReadyFuture(qint64(0)); };
        s.releaseKeptFiles = [count = releases] { ++*count; };
        return s;
    }
};

} // namespace

// A started poller whose page cannot be seen takes no sample and releases the sampler's files
// once; told the page came back it samples at once; a page that comes back without a word (moved
// into view) is found at the next tick; stopping releases once more, and only once.
TEST(MonitorPollerTest, RestsWhileItsPageCannotBeSeenAndReleasesTheFilesOnce)
{
    PollerCounts counts;
    MonitorPoller poller(counts.source());
    bool exposed = false;
    poller.setExposureRule([&exposed] { return exposed; });

    poller.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return *counts.releases == 1; }, 60000));
    QTest::qWait(MonitorPoller::kIntervalMs + 300);
    EXPECT_EQ(*counts.snapshots, 0);
    EXPECT_EQ(*counts.releases, 1) << "a resting poller releases once, not at every tick";
    EXPECT_TRUE(poller.isActive());
    EXPECT_FALSE(poller.isSampling());

    exposed = true;
    poller.exposureChanged();
    EXPECT_EQ(*counts.snapshots, 1) << "a page seen again samples at once";
    EXPECT_TRUE(poller.isSampling());

    exposed = false;
    poller.exposureChanged();
    EXPECT_EQ(*counts.releases, 2);
    const int atRest = *counts.snapshots;
    QTest::qWait(MonitorPoller::kIntervalMs + 300);
    EXPECT_EQ(*counts.snapshots, atRest);

    exposed = true; // no word of it: the next tick finds it
    ASSERT_TRUE(QTest::qWaitFor([&] { return *counts.snapshots > atRest; }, 60000));
    EXPECT_TRUE(poller.isSampling());

    poller.stop();
    poller.stop();
    EXPECT_EQ(*counts.releases, 3);
    EXPECT_FALSE(poller.isActive());
}
