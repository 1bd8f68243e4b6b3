// The system tweaks screen over the service with stand-ins: tabs, pills, banner, switches that
// follow the service, busy buttons and unavailable rows.
#include "Features/Organization/JunkCleaner/JunkFeedbackCard.h"
#include "Features/Organization/JunkCleaner/JunkPressableArea.h"
#include "Features/Organization/SystemTweaks/SystemTweaksView.h"
#include "SystemTweaksFakes.h"
#include "Support/Screenshot.h"

#include "Core/Localization/AppLocalization.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Tests change the fakes first and then call open(), because the service and the view are built
// from the fakes there. Changes to schemas, units or the resolver must therefore come before
// open(), while SetUp() has already given each test a desktop with its settings present.
class SystemTweaksViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        fakes.runner->addDesktopSchemas();
        fakes.runner->schemas << SystemTweaksService::shellKeybindingsSchema();
        // The fake finds a default by schema, one space and key name. The value is the text form
        // of a string array, so the quotes and brackets belong to it.
        fakes.runner->defaults[SystemTweaksService::shellKeybindingsSchema() + " screenshot"] = "['<Shift>Print']";
        fakes.runner->defaults[SystemTweaksService::shellKeybindingsSchema() + " show-screenshot-ui"] = "['Print']";
    }
    void open()
    {
        // The view takes a bare pointer to the service, so the service is built first. settle()
        // must succeed before a test looks at any switch or pill.
        service = std::make_unique<SystemTweaksService>(fakes.environment(home.path()));
        view = std::make_unique<SystemTweaksView>(service.get());
        view->resize(900, 900);
        view->show();
        ASSERT_TRUE(settle(*service));
    }
    template <typename T>
    T* child(const char* name) const
    {
        // Gives null when no child has both this name and this type, and most callers use the
        // result unchecked, so a renamed widget crashes the test instead of failing an
        // expectation.
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    QString pillValue(int index) const
    {
        // The pills share one object name and are told apart only by their place among the
        // children: 0 is keep-awake and 2 is the Finder section. Reordering the pills in the view
        // changes what these numbers mean.
        return view->findChildren<QLabel*>("system-tweaks-pill-value").at(index)->text();
    }

    // Members are destroyed from the last to the first: the view goes before the service it points
    // to, and both go before the fakes and the home folder they were set up with.
    QTemporaryDir home;
    TweaksFixture fakes;
    std::unique_ptr<SystemTweaksService> service;
    std::unique_ptr<SystemTweaksView> view;
};
} // namespace

TEST_F(SystemTweaksViewTest, TabsSwitchSectionsAndEveryControlIsNamed)
{
    open();
    auto* sections = child<QStackedWidget>("system-tweaks-sections");
    EXPECT_EQ(sections->currentIndex(), 0);
    EXPECT_FALSE(child<QWidget>("system-tweaks-banner")->isVisible());
    // Names are in tab order, since shots[i] is saved right after tab i is clicked.
    const QList<const char*> shots = {"system-tweaks-menubar", "system-tweaks-caffeine", "system-tweaks-finder",
                                      "system-tweaks-screenshot", "system-tweaks-rescue"};
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(child<QPushButton>(QStringLiteral("system-tweaks-tab-%1").arg(i).toLatin1().constData()),
                          Qt::LeftButton);
        EXPECT_EQ(sections->currentIndex(), i);
        saveScreenshot(view.get(), QString::fromLatin1(shots[i]));
    }
    // The loop left tab 4 open, so landing on 0 shows that an index out of range selects the first
    // tab and does not just keep the current one.
    view->setSelectedTab(9);
    EXPECT_EQ(sections->currentIndex(), 0);
    // The search also reaches buttons in sections that are not showing, so one pass covers all
    // five tabs.
    for (QAbstractButton* button : view->findChildren<QAbstractButton*>())
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
}

TEST_F(SystemTweaksViewTest, SwitchFollowsTheServiceNotTheClick)
{
    open();
    view->setSelectedTab(2);
    auto* hidden = child<QCheckBox>("system-tweaks-hidden-switch");
    ASSERT_TRUE(hidden->isEnabled());
    EXPECT_FALSE(child<QCheckBox>("system-tweaks-extensions-switch")->isEnabled());
    hidden->click();
    EXPECT_FALSE(hidden->isChecked()); // the click alone moves nothing
    // The switch turns only once the service has finished the change and reported the new state;
    // the pill and the banner are checked after the same wait.
    ASSERT_TRUE(settle(*service));
    EXPECT_TRUE(hidden->isChecked());
    EXPECT_EQ(pillValue(2), AppLocalization::string("system-tweaks.status-shown"));
    auto* banner = child<JunkFeedbackCard>("system-tweaks-banner");
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->message(), AppLocalization::string("system-tweaks.finder-hidden-shown"));
    // The close button clears the feedback held by the service, and the banner disappears because
    // it mirrors that feedback.
    QTest::mouseClick(banner->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(service->actionFeedback().has_value());
    EXPECT_FALSE(child<JunkFeedbackCard>("system-tweaks-banner")->isVisible());
}

TEST_F(SystemTweaksViewTest, RescueButtonsWaitForTheBusyActionAndFailuresShowAsErrors)
{
    // Set before open(): one audio unit is active and its restart will fail with "denied".
    fakes.rescue->activeUnits = {"pipewire.service"};
    fakes.rescue->restartErrors["pipewire.service"] = "denied";
    open();
    view->setSelectedTab(4);
    auto* audio = child<QPushButton>("system-tweaks-rescue-audio-button");
    auto* clipboard = child<QPushButton>("system-tweaks-rescue-clipboard-button");
    EXPECT_FALSE(child<QPushButton>("system-tweaks-rescue-dock-button")->isEnabled());
    // Both buttons are checked before settle() runs, while the action is still under way. One busy
    // action locks the other rescue buttons too, not just its own.
    audio->click();
    EXPECT_FALSE(audio->isEnabled());
    EXPECT_FALSE(clipboard->isEnabled());
    ASSERT_TRUE(settle(*service));
    EXPECT_TRUE(audio->isEnabled());
    auto* banner = child<JunkFeedbackCard>("system-tweaks-banner");
    EXPECT_EQ(banner->kind(), JunkFeedbackCard::Kind::error);
    // The banner carries the localized sentence, not the raw "denied" from the fake.
    EXPECT_EQ(banner->message(), AppLocalization::string("system-tweaks.rescue-audio-failed"));
    saveScreenshot(view.get(), "system-tweaks-rescue-failed");
}

TEST_F(SystemTweaksViewTest, KeepAwakeTilesStartTheCountdownAndStopEndsIt)
{
    open();
    view->setSelectedTab(1);
    auto* stop = child<QPushButton>("system-tweaks-caffeine-stop");
    EXPECT_FALSE(stop->isVisible());
    // The number in the object name is the duration in seconds: 900 gives 15:00 on the pill, and
    // one tick leaves 899, shown as 14:59.
    child<QPushButton>("system-tweaks-duration-900")->click();
    EXPECT_TRUE(stop->isVisible());
    EXPECT_TRUE(child<QPushButton>("system-tweaks-duration-900")->isChecked());
    EXPECT_EQ(pillValue(0), "15:00");
    // The tick is called by hand, so the test does not wait for a real second to pass.
    service->caffeineTick();
    EXPECT_EQ(child<QLabel>("system-tweaks-caffeine-line")->text(),
              AppLocalization::format("system-tweaks.caffeine-remaining-prefix", {"14:59"}));
    saveScreenshot(view.get(), "system-tweaks-caffeine-active");
    // Duration 0 means no end. It is picked while the 900-second run is still active and replaces
    // it without a stop in between.
    child<QPushButton>("system-tweaks-duration-0")->click();
    EXPECT_EQ(pillValue(0), AppLocalization::string("system-tweaks.caffeine-indefinite"));
    stop->click();
    EXPECT_FALSE(stop->isVisible());
    EXPECT_FALSE(child<QPushButton>("system-tweaks-duration-0")->isChecked());
    EXPECT_FALSE(fakes.inhibitor->isHeld());
}

TEST_F(SystemTweaksViewTest, MissingSettingsDisableTheirRowsWithAReason)
{
    // Takes away what SetUp() added, before open() builds the service on it.
    fakes.runner->schemas.clear();
    fakes.rescue->resolver = false;
    open();
    view->setSelectedTab(3);
    // isEnabled() does not depend on which section is in front, so rows of other tabs can be
    // checked from here. isVisible() does depend on it: anything in a section that is not showing
    // counts as hidden.
    EXPECT_FALSE(child<QCheckBox>("system-tweaks-hidden-switch")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("system-tweaks-format-png")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("system-tweaks-screenshot-reset")->isEnabled());
    EXPECT_FALSE(child<QWidget>("system-tweaks-shortcuts-card")->isVisible());
    EXPECT_FALSE(child<QPushButton>("system-tweaks-rescue-dns-button")->isEnabled());
    EXPECT_EQ(pillValue(2), AppLocalization::string("system-tweaks.status-unavailable"));
    saveScreenshot(view.get(), "system-tweaks-screenshot-unavailable");
}
