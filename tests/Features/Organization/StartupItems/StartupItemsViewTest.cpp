/*
 * Runs the real view over fixture files and checks what the user sees: loading card, list, locked
 * switches and feedback card. SetUp writes the entries before the view exists; each test shows the
 * view, waits for the model to finish loading and then finds widgets by object name or by row id.
 */
#include "Features/Organization/StartupItems/StartupItemsView.h"
#include "Features/Organization/JunkCleaner/JunkFeedbackCard.h"
#include "Features/Organization/StartupItems/StartupItemsScreenModel.h"
#include "StartupFixture.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Holds one entry for each case the tests need: two that can be switched, one whose rename is
// blocked by an existing file, and a protected session part.
class StartupItemsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx.write(fx.userAutostart() + "/notes.desktop", fx.entry("Name=Notes\n", "/opt/notes/bin/notes --background"));
        fx.write(fx.userAutostart() + "/taken.desktop", fx.entry("Name=Taken\n"));
        fx.write(fx.userAutostart() + "/taken.desktop.disabled", fx.entry("Name=Other taken\n"));
        fx.write(fx.systemAutostart(1) + "/session.desktop",
                 fx.entry("Name=Session part\nX-GNOME-Autostart-Phase=Panel\n"));
        fx.write(fx.systemAutostart(1) + "/tray.desktop", fx.entry("Name=Tray\n"));
        const StartupItemRoots roots = fx.roots();
        auto service = std::make_shared<StartupItemsService>([roots] { return roots; }, manager);
        view = std::make_unique<StartupItemsView>(new StartupItemsScreenModel(service));
        view->resize(900, 1000);
    }
    // Ids are known only after loading. Before that, or for an unknown label, this returns an
    // empty string.
    QString idOf(const QString& label) const
    {
        for (const StartupItem& item : view->model()->items())
            if (item.label == label)
                return item.id;
        return {};
    }

    // Declared first so it is destroyed last, after the view that shows its files.
    StartupFixture fx;
    std::shared_ptr<FakeSystemdUserManager> manager = std::make_shared<FakeSystemdUserManager>();
    std::unique_ptr<StartupItemsView> view;
};
} // namespace

TEST_F(StartupItemsViewTest, FirstFrameLoadsThenListsWithProtectedRowsLocked)
{
    // The visibility checks depend on this, since a child of a hidden window is never visible.
    view->show();
    // Before any result: the loading card only.
    EXPECT_TRUE(view->findChild<QWidget*>("startup-loading-card")->isVisible());
    EXPECT_FALSE(view->findChild<QWidget*>("startup-summary")->isVisible());
    ASSERT_TRUE(RealWait::until([this] { return !view->model()->isLoading(); }));
    EXPECT_FALSE(view->findChild<QWidget*>("startup-loading-card")->isVisible());
    EXPECT_TRUE(view->findChild<QWidget*>("startup-summary")->isVisible());
    ASSERT_NE(view->rowSwitch(idOf("session.desktop")), nullptr);
    // This is the widget's own isEnabled: a protected row has a switch that cannot be used,
    // whatever its checked state.
    EXPECT_FALSE(view->rowSwitch(idOf("session.desktop"))->isEnabled());
    EXPECT_TRUE(view->rowSwitch(idOf("tray.desktop"))->isEnabled());
    // A row's switch needs an accessible name of its own, or a screen reader could not say which
    // item it belongs to.
    for (QCheckBox* box : view->findChildren<QCheckBox*>())
        EXPECT_FALSE(box->accessibleName().isEmpty());
    saveScreenshot(view.get(), "startup-items-listed");
}

TEST_F(StartupItemsViewTest, AFailedSwitchKeepsItsRowAndShowsAnError)
{
    view->show();
    ASSERT_TRUE(RealWait::until([this] { return !view->model()->isLoading(); }));
    const QString id = idOf("taken.desktop");
    // The click flips the check box at once, before the worker has tried the rename.
    view->rowSwitch(id)->click();
    ASSERT_TRUE(RealWait::until([this] { return view->model()->feedback().has_value(); }));
    auto* card = view->findChild<JunkFeedbackCard*>("startup-feedback");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->kind(), JunkFeedbackCard::Kind::error);
    ASSERT_NE(view->rowSwitch(id), nullptr);
    // After the failure the switch has to be back on, in line with the entry on disk.
    EXPECT_TRUE(view->rowSwitch(id)->isChecked());
    saveScreenshot(view.get(), "startup-items-failed-switch");

    // A success afterwards turns the card green again.
    view->rowSwitch(idOf("tray.desktop"))->click();
    // The error feedback is still set, so the wait is for its tone to change and not for its
    // presence.
    ASSERT_TRUE(RealWait::until(
        [this] { return view->model()->feedback()->tone == StartupItemsScreenModel::Feedback::Tone::success; }));
    // Looked up again, because the card found earlier may have been replaced.
    card = view->findChild<JunkFeedbackCard*>("startup-feedback");
    EXPECT_EQ(card->kind(), JunkFeedbackCard::Kind::success);
    // The system folder is not touched: a system entry is switched off without renaming its file.
    EXPECT_FALSE(QFileInfo::exists(fx.systemAutostart(1) + "/tray.desktop.disabled"));
}
