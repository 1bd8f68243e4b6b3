/*
 * Drives the system monitor's screen model without any widgets, using a source whose futures are
 * already finished. Confirming an action goes through the model, which writes the skip flag to the
 * shared settings if asked to remember, and then either starts the boost or posts a request to
 * open the junk cleaner on the notification hub. Settings and hub are shared by the whole process,
 * so the fixture resets them around each test. Restoring the confirmations takes the same path
 * backwards and clears both flags.
 */
#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SettingsStore.h"
#include "Features/Organization/SystemMonitor/MonitorActionConfirmationType.h"
#include "Features/Organization/SystemMonitor/SystemMonitorScreenModel.h"
#include "Platform/Notifications/NotificationHub.h"
#include "Shared/MonitorDisplay.h"
#include "Support/RealWait.h"
#include "Support/TestEnvironment.h"

#include <QFuture>

#include <gtest/gtest.h>

namespace {

// Answers at once: an empty sample, an empty description, a boost that freed nothing.
MonitorDataSource readyMonitorSource()
{
    MonitorDataSource source;
    source.fetchSnapshot = [] { return QtFuture::makeReadyFuture(SystemResourceSnapshot()); };
    source.fetchHardwareInfo = [] { return QtFuture::makeReadyFuture(SystemHardwareInfo()); };
    source.executeTurboMemoryBoost = [] { return QtFuture::makeReadyFuture(qint64(0)); };
    return source;
}

// The stored keys, spelled out: users' settings keep them.
const QString kMonitorBoostSkipKey = QStringLiteral("mac.monitor.skipMemoryBoostConfirmation");
const QString kMonitorJunkSkipKey = QStringLiteral("mac.monitor.skipJunkCleanConfirmation");

class SystemMonitorScreenModelTest : public ::testing::Test {
protected:
    void SetUp() override { TestEnvironment::resetSharedState(); }
    // Runs even when an ASSERT ends a test early, so a remembered choice cannot make a later test
    // skip its confirmation.
    void TearDown() override
    {
        SettingsStore::shared().setBoolean(kMonitorBoostSkipKey, false);
        SettingsStore::shared().setBoolean(kMonitorJunkSkipKey, false);
        TestEnvironment::resetSharedState();
    }
};

} // namespace

TEST(MonitorActionConfirmationTest, KindsRoundTripTheirRawValues)
{
    for (MonitorActionConfirmationType type : MonitorActionConfirmation::allCases())
        EXPECT_EQ(MonitorActionConfirmation::fromRawValue(MonitorActionConfirmation::rawValue(type)), type);
    EXPECT_FALSE(MonitorActionConfirmation::fromRawValue(u"MemoryBoost").has_value());
    EXPECT_EQ(MonitorActionConfirmation::skipSettingKey(MonitorActionConfirmationType::JunkClean),
              QStringLiteral("mac.monitor.skipJunkCleanConfirmation"));
}

TEST_F(SystemMonitorScreenModelTest, AConfirmationRunsItsActionAndRemembersOnlyWhenAsked)
{
    struct Case {
        const char* name;
        MonitorActionConfirmationType type;
        bool remember;
        bool boostSkipped;
        bool junkSkipped;
        // How many requests to open the junk cleaner this case must post: one for a junk clean,
        // none for a boost, whether or not the choice is remembered.
        int junkPosts;
    };
    const QList<Case> cases{
        {"boost", MonitorActionConfirmationType::MemoryBoost, false, false, false, 0},
        {"boost remembered", MonitorActionConfirmationType::MemoryBoost, true, true, false, 0},
        {"junk clean", MonitorActionConfirmationType::JunkClean, false, false, false, 1},
        {"junk clean remembered", MonitorActionConfirmationType::JunkClean, true, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A remembered case leaves its flag set, so both are cleared for each round. Otherwise
        // "junk clean" would still find the boost flag on from "boost remembered".
        SettingsStore::shared().setBoolean(kMonitorBoostSkipKey, false);
        SettingsStore::shared().setBoolean(kMonitorJunkSkipKey, false);
        SystemMonitorScreenModel model(readyMonitorSource());
        int posts = 0;
        // The model is the context object, so the connection ends with it and a post in a later
        // round is not counted twice.
        QObject::connect(&NotificationHub::shared(), &NotificationHub::posted, &model,
                         [&](const QString& name, const QVariant& object) {
                             if (name == Notifications::OpenTool
                                 && object.toString() == QStringLiteral("mac-junk-cleaner"))
                                 ++posts;
                         });
        model.setActiveConfirmation(c.type);
        EXPECT_EQ(model.state().activeConfirmation, std::optional(c.type));
        // The sheet's state is cleared before the action is confirmed. The action must therefore
        // come from the kind passed to confirm(), not from the active confirmation.
        model.setActiveConfirmation(std::nullopt);
        model.confirm(c.type, c.remember);

        EXPECT_EQ(SettingsStore::shared().boolean(kMonitorBoostSkipKey), c.boostSkipped);
        EXPECT_EQ(SettingsStore::shared().boolean(kMonitorJunkSkipKey), c.junkSkipped);
        // Both flags started off, so the question is skipped from now on exactly when this case
        // asked to remember.
        EXPECT_EQ(SystemMonitorScreenModel::skipsConfirmation(c.type), c.remember);
        // Posts reach the hub's thread, this one, at once.
        EXPECT_EQ(posts, c.junkPosts);
        if (c.type == MonitorActionConfirmationType::MemoryBoost) {
            // The source's future is already finished, yet the boost still counts as running here.
            // The result is taken in only while the wait below runs the event loop.
            EXPECT_TRUE(model.state().isBoosting);
            ASSERT_TRUE(RealWait::until([&] { return !model.state().isBoosting; }));
            // The source reports 0 bytes freed, so the feedback must be the text for a change of
            // 0.
            EXPECT_EQ(model.state().boostFeedback, std::optional(MonitorDisplay::boostResult(0)));
        } else {
            EXPECT_FALSE(model.state().isBoosting);
            EXPECT_FALSE(model.state().boostFeedback.has_value());
        }
    }
}

TEST_F(SystemMonitorScreenModelTest, RestoringConfirmationsAsksBeforeEveryActionAgainAndSaysSo)
{
    SettingsStore::shared().setBoolean(kMonitorBoostSkipKey, true);
    SettingsStore::shared().setBoolean(kMonitorJunkSkipKey, true);
    SystemMonitorScreenModel model(readyMonitorSource());
    for (MonitorActionConfirmationType type : MonitorActionConfirmation::allCases())
        EXPECT_TRUE(SystemMonitorScreenModel::skipsConfirmation(type));
    int changes = 0;
    QObject::connect(&model, &SystemMonitorScreenModel::stateChanged, &model, [&] { ++changes; });

    model.restoreConfirmations();
    EXPECT_FALSE(SettingsStore::shared().boolean(kMonitorBoostSkipKey));
    EXPECT_FALSE(SettingsStore::shared().boolean(kMonitorJunkSkipKey));
    EXPECT_EQ(model.state().boostFeedback,
              std::optional(AppLocalization::string(QStringLiteral("已恢复所有操作的确认与安全提示。"))));
    // Clearing two flags and setting the feedback is announced as one change, so listeners redraw
    // once.
    EXPECT_EQ(changes, 1);

    model.dismissFeedback();
    EXPECT_FALSE(model.state().boostFeedback.has_value());
}
