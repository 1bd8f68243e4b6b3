/*
 * Drives the screen model over StartupItemsService and real files, with only systemd faked.
 * Loading and switching finish later on a worker, so a test starts an action, waits with
 * RealWait::until for the model to show its outcome and only then reads rows. Feedback stays until
 * the next outcome replaces it, so a wait after the first one has to look for a particular text or
 * change.
 */
#include "Features/Organization/StartupItems/StartupItemsScreenModel.h"
#include "Core/Localization/AppLocalization.h"
#include "StartupFixture.h"
#include "Support/RealWait.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <QTest>

namespace {
// Members are destroyed in reverse order, so the model goes before the manager and the files it
// works with.
struct StartupScreenHarness {
    StartupFixture fx;
    std::shared_ptr<FakeSystemdUserManager> manager = std::make_shared<FakeSystemdUserManager>();
    std::unique_ptr<StartupItemsScreenModel> model;

    StartupScreenHarness()
    {
        // Copied into the lambda below, so the service does not refer back to the fixture.
        const StartupItemRoots roots = fx.roots();
        model = std::make_unique<StartupItemsScreenModel>(
            std::make_shared<StartupItemsService>([roots] { return roots; }, manager));
    }
    // ASSERT returns only from this helper. A timeout is recorded as a failure, but the calling
    // test goes on.
    void loadAndWait()
    {
        model->loadItems();
        ASSERT_TRUE(RealWait::until([this] { return !model->isLoading(); }));
    }
    // Searches all rows, whatever filter is set. The pointer goes stale when the model changes its
    // list, so tests look the row up again after each switch.
    const StartupItem* row(const QString& label) const
    {
        for (const StartupItem& item : model->items())
            if (item.label == label)
                return &item;
        return nullptr;
    }
};
} // namespace

TEST(StartupItemsScreenModelTest, StartsLoadingAndCountsOnlyEnabledItemsForTheTip)
{
    StartupScreenHarness h;
    // Loading is already reported before loadItems is called, so a screen can tell "not loaded
    // yet" from an empty list.
    EXPECT_TRUE(h.model->isLoading());
    EXPECT_TRUE(h.model->items().isEmpty());
    // The two sides of the limit: five enabled items are still fine, six give the warning tip.
    for (int enabled : {5, 6}) {
        SCOPED_TRACE(enabled);
        QDir(h.fx.userAutostart()).removeRecursively();
        for (int i = 0; i < enabled; ++i)
            h.fx.write(h.fx.userAutostart() + QString("/on%1.desktop").arg(i), h.fx.entry());
        // One item that is off. If it were counted, the round with five would already reach six.
        h.fx.write(h.fx.userAutostart() + "/off.desktop.disabled", h.fx.entry());
        h.loadAndWait();
        EXPECT_EQ(h.model->enabledCount(), enabled);
        EXPECT_EQ(h.model->hasManyEnabled(), enabled >= 6);
        EXPECT_EQ(h.model->tipKey(),
                  enabled >= 6 ? QString("startup-items.tip-high") : QString("startup-items.tip-good"));
        // The search hides every row, but the count is taken from the full list and must not move.
        h.model->setSearchText("nothing matches");
        EXPECT_EQ(h.model->enabledCount(), enabled);
        h.model->setSearchText({});
    }
}

TEST(StartupItemsScreenModelTest, FiltersAndSearches)
{
    StartupScreenHarness h;
    h.fx.write(h.fx.userAutostart() + "/org.me.Notes.desktop", h.fx.entry("Name=Notes\n"));
    h.fx.write(h.fx.systemAutostart(1) + "/org.x.Tray.desktop", h.fx.entry("Name=Tray\n"));
    const QString unit = h.fx.userUnits() + "/sync.service";
    h.fx.write(unit, "[Unit]\nDescription=Sync\n");
    // A disabled unit in the user's own folder is listed, but as it is off it sorts behind the two
    // entries.
    h.manager->files = {{unit, "disabled"}};
    h.loadAndWait();

    using F = StartupItemsScreenModel::Filter;
    struct Case {
        F filter;
        const char* search;
        QStringList expected;
    };
    // The unit falls under systemOnly although its file is the user's. A search of only white
    // space filters nothing, "  tRAY " is trimmed and matched without regard to case, and filter
    // and search apply together, so "tray" under userOnly finds nothing.
    const Case cases[] = {
        {F::all, "", {"Notes", "Tray", "Sync"}},
        {F::userOnly, "", {"Notes"}},
        {F::systemOnly, "", {"Tray", "Sync"}},
        {F::all, "  \n ", {"Notes", "Tray", "Sync"}},
        {F::all, "  tRAY ", {"Tray"}},
        {F::all, "org.me", {"Notes"}}, // the label matches, the name does not
        {F::userOnly, "tray", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        h.model->setFilter(c.filter);
        h.model->setSearchText(QString::fromUtf8(c.search));
        QStringList names;
        for (const StartupItem& item : h.model->filteredItems())
            names.append(item.displayName);
        EXPECT_EQ(names, c.expected);
    }
}

// Three switches in a row give the three tones: success, warning and error. Each wait must not be
// satisfied by the feedback of the switch before it.
TEST(StartupItemsScreenModelTest, SwitchesReportTheirOutcomeAndKeepRows)
{
    StartupScreenHarness h;
    h.fx.write(h.fx.userAutostart() + "/plain.desktop", h.fx.entry("Name=Plain\n"));
    h.fx.write(h.fx.userAutostart() + "/own.desktop", h.fx.entry("Name=Own\nHidden=true\n"));
    h.fx.write(h.fx.userAutostart() + "/taken.desktop", h.fx.entry("Name=Taken\n"));
    // Takes the name that switching "taken.desktop" off would need, so that switch has to fail.
    h.fx.write(h.fx.userAutostart() + "/taken.desktop.disabled", h.fx.entry("Name=Other\n"));
    h.loadAndWait();
    // Success: the row keeps its place and shows what was read.
    const int plainIndex = int(std::find_if(h.model->items().begin(), h.model->items().end(),
                                            [](const StartupItem& i) { return i.label == "plain.desktop"; })
                               - h.model->items().begin());
    h.model->toggleItem(h.row("plain.desktop")->id, false);
    // No feedback exists yet, so its mere presence marks the end of the first switch.
    ASSERT_TRUE(RealWait::until([&h] { return h.model->feedback().has_value(); }));
    // Items that are off sort last in a scan, but a switch must not move the row.
    EXPECT_EQ(h.model->items().at(plainIndex).label, QString("plain.desktop"));
    EXPECT_FALSE(h.row("plain.desktop")->isEnabled);
    EXPECT_TRUE(h.row("plain.desktop")->filePath.endsWith(".disabled"));
    EXPECT_EQ(h.model->feedback()->tone, StartupItemsScreenModel::Feedback::Tone::success);

    // Switching on an entry off by its own key: the row stays off and the banner says why.
    h.model->toggleItem(h.row("own.desktop")->id, true);
    // Feedback is already set here, so the wait looks for the new entry's name in the text.
    ASSERT_TRUE(RealWait::until([&h] { return h.model->feedback()->text.contains("Own"); }));
    EXPECT_FALSE(h.row("own.desktop")->isEnabled);
    EXPECT_EQ(h.model->feedback()->tone, StartupItemsScreenModel::Feedback::Tone::warning);
    EXPECT_EQ(h.model->feedback()->text, AppLocalization::format("startup-items.feedback-stays-off", {QString("Own")}));

    // A failure shows as an error and keeps the row.
    h.model->toggleItem(h.row("taken.desktop")->id, false);
    // Waits for any text other than the last banner, so the test does not depend on how the error
    // is worded.
    ASSERT_TRUE(RealWait::until([&h] {
        return h.model->feedback()->text
               != AppLocalization::format("startup-items.feedback-stays-off", {QString("Own")});
    }));
    EXPECT_EQ(h.model->feedback()->tone, StartupItemsScreenModel::Feedback::Tone::error);
    ASSERT_NE(h.row("taken.desktop"), nullptr);
    EXPECT_TRUE(h.row("taken.desktop")->isEnabled);
}

// Covers two overlaps: a second flip of a row still being switched, and a rescan started while a
// switch is pending.
TEST(StartupItemsScreenModelTest, ASecondFlipWaitsAndALateSuccessAfterARescanChangesNoRow)
{
    StartupScreenHarness h;
    h.fx.write(h.fx.userAutostart() + "/a.desktop", h.fx.entry("Name=A\n"));
    h.loadAndWait();

    // Off then on at once: the second goes after the first, from its result.
    h.model->toggleItem(h.row("a.desktop")->id, false);
    // Called before the first switch has finished. Run from the old row it would look for
    // "a.desktop", which by then is named "a.desktop.disabled".
    h.model->toggleItem(h.row("a.desktop")->id, true);
    // The first switch may show its own feedback on the way, so only the text for "enabled" ends
    // the wait.
    ASSERT_TRUE(RealWait::until([&h] {
        return h.model->feedback()
               && h.model->feedback()->text
                      == AppLocalization::format("startup-items.feedback-enabled", {QString("A")});
    }));
    EXPECT_TRUE(h.row("a.desktop")->isEnabled);
    EXPECT_TRUE(QFileInfo::exists(h.fx.userAutostart() + "/a.desktop"));

    // A switch whose answer comes after a rescan leaves the rescanned rows alone.
    const StartupItem before = *h.row("a.desktop");
    h.model->toggleItem(before.id, false);
    // Started without waiting, so the switch and the scan are both pending at once.
    h.model->loadItems();
    // Both must be over before the row is read. value(0) returns an empty item if the list is
    // empty, so the check is valid at any moment.
    ASSERT_TRUE(
        RealWait::until([&h] { return !h.model->isLoading() && !h.model->isSwitching(h.model->items().value(0).id); }));
    // The worker ran the switch before the scan, so the rescan already shows it off.
    EXPECT_FALSE(h.row("a.desktop")->isEnabled);
    // The outcome is still announced even though the rows come from the rescan.
    EXPECT_EQ(h.model->feedback()->tone, StartupItemsScreenModel::Feedback::Tone::success);
}
