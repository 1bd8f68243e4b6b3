// The tweaks service over a recording gsettings stand-in, fake rescue services and a fake
// inhibitor: exact arguments, read-backs, failures and keep-awake.
#include "Features/Organization/SystemTweaks/SystemTweaksService.h"
#include "SystemTweaksFakes.h"

#include "Core/Localization/AppLocalization.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Spelled out instead of asking SystemTweaksService, so a changed schema name makes these tests
// fail.
const QString gtk4 = QStringLiteral("org.gtk.gtk4.Settings.FileChooser");
const QString gtk3 = QStringLiteral("org.gtk.Settings.FileChooser");
const QString capture = QStringLiteral("org.gnome.gnome-screenshot");

// Expected texts are looked up by key, so rewording a message does not break a test.
QString tweaksString(const char* key)
{
    return AppLocalization::string(QString::fromLatin1(key));
}
} // namespace

// Gives each test a temporary home and fakes with the desktop schemas installed. Change what the
// probe should find before calling makeService(), because that call returns only after the first
// probe has settled.
class SystemTweaksServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        fakes.runner->addDesktopSchemas();
    }
    std::unique_ptr<SystemTweaksService> makeService()
    {
        auto service = std::make_unique<SystemTweaksService>(fakes.environment(home.path()));
        // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot be used in
        // a function that returns a value.
        EXPECT_TRUE(settle(*service));
        return service;
    }

    // Both members outlive the service, which is a local of the test body; its environment points
    // into them.
    QTemporaryDir home;
    TweaksFixture fakes;
};

// Seeds stored values, shortcuts and a settings entry before the service exists, then checks that
// the first probe alone picks them all up without leaving feedback.
TEST_F(SystemTweaksServiceTest, RefreshFindsWhatIsInstalledAndReadsItBack)
{
    fakes.runner->values[gtk4 + " show-hidden"] = "true";
    fakes.runner->values[capture + " default-file-type"] = "'jpg'";
    // The trailing slash is deliberate: the environment's downloads folder has none, yet the
    // location must still be recognised as "downloads".
    fakes.runner->values[capture + " auto-save-directory"] =
        GSettingsClient::stringLiteral(home.path() + "/My Downloads/");
    fakes.runner->schemas << SystemTweaksService::shellKeybindingsSchema();
    fakes.runner->defaults[SystemTweaksService::shellKeybindingsSchema() + " screenshot"] = "['<Shift>Print']";
    // GVariant's text for an empty string array; the type prefix is needed because the brackets
    // alone do not tell the element type.
    fakes.runner->defaults[SystemTweaksService::shellKeybindingsSchema() + " screenshot-window"] = "@as []";
    fakes.runner->defaults[SystemTweaksService::shellKeybindingsSchema() + " show-screenshot-ui"] =
        "['Print', '<Primary>F9']";
    ASSERT_TRUE(QDir(home.path()).mkpath("applications"));
    // An empty file is enough, since the entry is found by its name in the application folder.
    QFile entry(home.path() + "/applications/gnome-control-center.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();

    auto service = makeService();
    EXPECT_TRUE(service->hasProbed());
    const TweakAvailability& found = service->availability();
    EXPECT_TRUE(found.gtk4FileChooser && found.gtk3FileChooser && found.fileManagerPath && found.screenshot
                && found.resolver);
    EXPECT_EQ(found.settingsEntry, QFileInfo(entry).absoluteFilePath());
    ASSERT_EQ(found.shortcuts.size(), 2); // an empty binding shows no badge
    EXPECT_EQ(found.shortcuts[0].combination, "Shift + Print");
    // Only the first of the two bindings is shown; '<Primary>F9' is dropped.
    EXPECT_EQ(found.shortcuts[1].combination, "Print");
    EXPECT_TRUE(service->fileManagerState().showHiddenFiles);
    EXPECT_EQ(service->screenshotState(), (ScreenshotTweaksState{false, "jpg", "downloads"}));
    EXPECT_FALSE(service->actionFeedback().has_value());
}

// One switch drives both file choosers. The state and the feedback follow the value read back
// afterwards, not the exit code of `set`.
TEST_F(SystemTweaksServiceTest, SwitchWritesEveryInstalledChooserAndCountsOnlyWhatReadsBack)
{
    auto service = makeService();
    service->toggleHiddenFiles();
    ASSERT_TRUE(settle(*service));
    // Comparing the whole list also proves that the probe wrote nothing and that the GTK 4 chooser
    // is written first.
    EXPECT_EQ(fakes.runner->writes(), (QList<QStringList>{{"gsettings", "set", gtk4, "show-hidden", "true"},
                                                          {"gsettings", "set", gtk3, "show-hidden", "true"}}));
    EXPECT_TRUE(service->fileManagerState().showHiddenFiles);
    EXPECT_EQ(service->actionFeedback(),
              (SystemTweaksService::Feedback{tweaksString("system-tweaks.finder-hidden-shown"), false}));

    // A store that saves nothing: `set` still exits 0, the read-back tells the truth.
    fakes.runner->savesNothing = true;
    service->toggleFoldersOnTop();
    ASSERT_TRUE(settle(*service));
    // The stored default is still "false", so the switch stays off although both writes exited 0.
    EXPECT_FALSE(service->fileManagerState().foldersOnTop);
    EXPECT_EQ(service->actionFeedback(),
              (SystemTweaksService::Feedback{tweaksString("system-tweaks.setting-failed"), true}));
}

// The second flip comes before the first has settled, so it must start from the requested value
// and not from the stored one. Starting from the stored "false" both times would write "true"
// twice.
TEST_F(SystemTweaksServiceTest, TwoQuickFlipsEndWhereTheUserLeftThem)
{
    auto service = makeService();
    QSignalSpy changes(service.get(), &SystemTweaksService::stateChanged);
    service->togglePathInTitle();
    service->togglePathInTitle();
    ASSERT_TRUE(settle(*service));
    const QString key = SystemTweaksService::fileManagerSchema();
    // Both writes are kept, in order: false to true, then true to false. Merging them would end in
    // the same state but fail here.
    EXPECT_EQ(fakes.runner->writes(),
              (QList<QStringList>{{"gsettings", "set", key, "always-use-location-entry", "true"},
                                  {"gsettings", "set", key, "always-use-location-entry", "false"}}));
    EXPECT_FALSE(service->fileManagerState().showPathInTitle);
    EXPECT_EQ(service->actionFeedback()->text, tweaksString("system-tweaks.finder-path-hidden"));
}

// Resets raise the busy flag, restore the schema defaults and report the outcome once everything
// has been read back.
TEST_F(SystemTweaksServiceTest, ResetsAreBusyAndReadEverythingBack)
{
    fakes.runner->values[gtk4 + " show-hidden"] = "true";
    fakes.runner->values[capture + " default-file-type"] = "'jpg'";
    auto service = makeService();
    ASSERT_TRUE(service->fileManagerState().showHiddenFiles);
    // Connected after makeService(), so the signals of the first probe are not recorded.
    QList<bool> busySeen;
    QObject::connect(service.get(), &SystemTweaksService::stateChanged,
                     [&] { busySeen << service->isExecutingAction(); });
    service->resetFileManagerDefaults();
    // The flag is already up when the call returns, before the queued work has settled.
    EXPECT_TRUE(service->isExecutingAction());
    ASSERT_TRUE(settle(*service));
    EXPECT_FALSE(service->isExecutingAction());
    // Only the first and last signal are pinned; how many come between is left open.
    EXPECT_EQ(busySeen.first(), true);
    EXPECT_EQ(busySeen.last(), false);
    // A default-constructed state equals what the fake's defaults read as, with every switch
    // "false".
    EXPECT_EQ(service->fileManagerState(), FileManagerTweaksState{});
    EXPECT_EQ(service->actionFeedback()->text, tweaksString("system-tweaks.finder-reset-done"));
    // The GTK 3 key was never changed, yet it is reset too: a reset does not depend on the current
    // value.
    EXPECT_TRUE(fakes.runner->writes().contains(QStringList{"gsettings", "reset", gtk3, "sort-directories-first"}));

    service->resetScreenshotDefaults();
    ASSERT_TRUE(settle(*service));
    EXPECT_EQ(service->screenshotState(), ScreenshotTweaksState{});
    EXPECT_EQ(service->actionFeedback()->text, tweaksString("system-tweaks.screenshot-reset-done"));
}

// Covers the format and folder choices: how input is normalised, what is refused, and how a path
// with a space reaches gsettings.
TEST_F(SystemTweaksServiceTest, ScreenshotFormatAndFolderAreOneArgumentEach)
{
    auto service = makeService();
    // Upper case is accepted; the state holds "jpg" while the message shows "JPG".
    service->setScreenshotFormat("JPG");
    ASSERT_TRUE(settle(*service));
    EXPECT_EQ(service->screenshotState().format, "jpg");
    EXPECT_EQ(service->actionFeedback()->text,
              AppLocalization::format("system-tweaks.screenshot-format-changed", {"JPG"}));

    // Counted first, so that the refused format can be shown to add no write.
    const int writesBefore = fakes.runner->writes().size();
    service->setScreenshotFormat("gif");
    ASSERT_TRUE(settle(*service));
    EXPECT_EQ(fakes.runner->writes().size(), writesBefore);
    // An unknown format is reported as a failure and, unlike a missing schema, is not ignored
    // silently. The earlier "jpg" stays.
    EXPECT_TRUE(service->actionFeedback()->failure);
    EXPECT_EQ(service->screenshotState().format, "jpg");

    service->setScreenshotLocation("downloads");
    ASSERT_TRUE(settle(*service));
    const QString folder = home.path() + "/My Downloads";
    // The folder travels as one quoted GVariant literal in one list element, so its space needs no
    // shell quoting.
    EXPECT_EQ(fakes.runner->writes().last(), (QStringList{"gsettings", "set", capture, "auto-save-directory",
                                                          GSettingsClient::stringLiteral(folder)}));
    // The store holds a path; the read-back turns it into the name of the matching choice.
    EXPECT_EQ(service->screenshotState().location, "downloads");
    EXPECT_FALSE(service->actionFeedback()->failure);
}

// With no schema installed, the probe turns the controls off, and using them anyway leaves no
// write, no feedback and no busy flag.
TEST_F(SystemTweaksServiceTest, MissingSchemasLeaveTheirControlsInert)
{
    // SetUp() has installed them already, so they are removed here, before the service probes.
    fakes.runner->schemas.clear();
    auto service = makeService();
    EXPECT_FALSE(service->availability().fileChooser());
    EXPECT_FALSE(service->availability().screenshot);
    service->toggleHiddenFiles();
    service->togglePathInTitle();
    service->setScreenshotFormat("png");
    service->resetFileManagerDefaults();
    ASSERT_TRUE(settle(*service));
    EXPECT_TRUE(fakes.runner->writes().isEmpty());
    EXPECT_FALSE(service->actionFeedback().has_value());
    EXPECT_FALSE(service->isExecutingAction());
}

// Walks the rescue actions through success and failure on one service, changing the fake between
// settled steps.
TEST_F(SystemTweaksServiceTest, RescueActionsReportWhatReallyHappened)
{
    auto service = makeService();
    service->flushDNSCache();
    ASSERT_TRUE(settle(*service));
    EXPECT_EQ(service->actionFeedback(),
              (SystemTweaksService::Feedback{tweaksString("system-tweaks.rescue-dns-flushed"), false}));
    // The fake's error text must not reach the user; the message stays the fixed one.
    fakes.rescue->flushError = "no resolver";
    service->flushDNSCache();
    ASSERT_TRUE(settle(*service));
    EXPECT_EQ(service->actionFeedback(),
              (SystemTweaksService::Feedback{tweaksString("system-tweaks.rescue-dns-failed"), true}));

    // Sound: every running server restarts; one failure makes the whole action a failure.
    fakes.rescue->activeUnits = {"pipewire.service", "wireplumber.service"};
    service->restartCoreAudio();
    ASSERT_TRUE(settle(*service));
    EXPECT_EQ(service->actionFeedback()->text, tweaksString("system-tweaks.rescue-audio-reloaded"));
    // Only the second unit fails. The first has restarted by then, but the action as a whole still
    // counts as failed.
    fakes.rescue->restartErrors["wireplumber.service"] = "denied";
    service->restartCoreAudio();
    ASSERT_TRUE(settle(*service));
    EXPECT_TRUE(service->actionFeedback()->failure);
    // With no running sound unit there is nothing to restart, and that is reported as a failure
    // rather than a success.
    fakes.rescue->activeUnits.clear();
    service->restartCoreAudio();
    ASSERT_TRUE(settle(*service));
    EXPECT_EQ(service->actionFeedback()->text, tweaksString("system-tweaks.rescue-audio-failed"));
    // The failed flush is logged as well. Two restart rounds give four entries, and the round
    // without units adds none.
    EXPECT_EQ(fakes.rescue->calls,
              (QStringList{"flush", "flush", "restart pipewire.service", "restart wireplumber.service",
                           "restart pipewire.service", "restart wireplumber.service"}));

    // The clipboard clears at once and never sets the busy flag.
    QSignalSpy changes(service.get(), &SystemTweaksService::stateChanged);
    service->clearClipboard();
    // Checked without settle(), because the clear has to happen inside the call.
    EXPECT_EQ(fakes.clipboardClears, 1);
    EXPECT_FALSE(service->isExecutingAction());
    EXPECT_EQ(service->actionFeedback()->text, tweaksString("system-tweaks.rescue-clipboard-cleared"));
    service->clearFeedback();
    EXPECT_FALSE(service->actionFeedback().has_value());
}

// Without a resolver the flush is ignored, not failed: the rescue fake is never called and no
// message appears.
TEST_F(SystemTweaksServiceTest, WithoutAResolverTheFlushNeverRuns)
{
    // Set before the service is made, so that its probe sees the missing resolver.
    fakes.rescue->resolver = false;
    auto service = makeService();
    service->flushDNSCache();
    ASSERT_TRUE(settle(*service));
    EXPECT_TRUE(fakes.rescue->calls.isEmpty());
    EXPECT_FALSE(service->actionFeedback().has_value());
}

// A successful launch is silent; only a failed one leaves a message.
TEST_F(SystemTweaksServiceTest, SettingsLinkLaunchesTheEntryAndSaysSoWhenItFails)
{
    ASSERT_TRUE(QDir(home.path()).mkpath("applications"));
    // A different file name from the one in the refresh test; the service accepts either as the
    // settings entry.
    QFile entry(home.path() + "/applications/org.gnome.Settings.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();
    auto service = makeService();
    service->openControlCenterSettings();
    ASSERT_TRUE(settle(*service));
    // writes() also keeps `gio` calls, which is why the launch is found there.
    EXPECT_EQ(fakes.runner->writes().last(), (QStringList{"gio", "launch", QFileInfo(entry).absoluteFilePath()}));
    EXPECT_FALSE(service->actionFeedback().has_value());
    // Makes the next `gio` call exit 1, while the entry itself is still in place.
    fakes.runner->launchSucceeds = false;
    service->openControlCenterSettings();
    ASSERT_TRUE(settle(*service));
    EXPECT_EQ(service->actionFeedback(),
              (SystemTweaksService::Feedback{tweaksString("system-tweaks.control-center-failed"), true}));
}

// Follows keep-awake through a start, a restart, expiry and an indefinite run, checking that each
// hold taken is released once.
TEST_F(SystemTweaksServiceTest, KeepAwakeHoldsOneInhibitorCountsDownAndExpires)
{
    auto service = makeService();
    service->startCaffeine(CaffeineDuration::fifteenMinutes);
    EXPECT_TRUE(service->isCaffeineActive());
    // Fifteen minutes of 60 seconds.
    EXPECT_EQ(service->caffeineRemainingSeconds(), 900);
    EXPECT_TRUE(service->isCaffeineTimerRunning());
    EXPECT_TRUE(fakes.inhibitor->isHeld());
    // Ticking by hand moves the countdown one second at a time without waiting for real time to
    // pass.
    service->caffeineTick();
    EXPECT_EQ(service->caffeineRemainingSeconds(), 899);

    // A new start releases the old hold first: one hold at a time.
    service->startCaffeine(CaffeineDuration::thirtyMinutes);
    // Two holds taken and one given back leave exactly one in force.
    EXPECT_EQ(fakes.inhibitor->acquired, 2);
    EXPECT_EQ(fakes.inhibitor->released, 1);
    EXPECT_EQ(service->caffeineRemainingSeconds(), 1800);
    // 1800 minus 1799 ticks leaves 1, so the next tick is the one that expires. This pins the end
    // at zero, neither a tick early nor late.
    for (int i = 0; i < 1799; ++i)
        service->caffeineTick();
    EXPECT_EQ(service->caffeineRemainingSeconds(), 1);
    EXPECT_TRUE(service->isCaffeineActive());
    service->caffeineTick();
    EXPECT_FALSE(service->isCaffeineActive());
    EXPECT_EQ(service->caffeineRemainingSeconds(), 0);
    EXPECT_FALSE(service->isCaffeineTimerRunning());
    EXPECT_FALSE(fakes.inhibitor->isHeld());
    // Expiry ends the hold but keeps the chosen duration selected.
    EXPECT_EQ(service->caffeineSelectedDuration(), CaffeineDuration::thirtyMinutes);
    EXPECT_EQ(service->actionFeedback()->text, tweaksString("system-tweaks.caffeine-expired"));

    service->startCaffeine(CaffeineDuration::indefinite);
    EXPECT_TRUE(service->isCaffeineActive());
    // An indefinite run also shows 0 seconds and has no timer, so zero remaining does not mean
    // off; isCaffeineActive() tells the two apart.
    EXPECT_EQ(service->caffeineRemainingSeconds(), 0);
    EXPECT_FALSE(service->isCaffeineTimerRunning());
    service->stopCaffeine();
    // The second stop must do nothing; another release would break the balance checked below.
    service->stopCaffeine();
    // Three starts, and three releases: by the restart, by the expiry and by the first stop.
    EXPECT_EQ(fakes.inhibitor->acquired, 3);
    EXPECT_EQ(fakes.inhibitor->released, 3);
}

// When the hold is refused, no countdown may start, or the user would believe the machine is being
// kept awake.
TEST_F(SystemTweaksServiceTest, KeepAwakeWithoutAnInhibitorStaysOffAndSaysWhy)
{
    fakes.inhibitor->grants = false;
    auto service = makeService();
    service->startCaffeine(CaffeineDuration::oneHour);
    EXPECT_FALSE(service->isCaffeineActive());
    EXPECT_FALSE(service->isCaffeineTimerRunning());
    EXPECT_EQ(service->caffeineRemainingSeconds(), 0);
    EXPECT_EQ(service->actionFeedback(),
              (SystemTweaksService::Feedback{tweaksString("system-tweaks.caffeine-unavailable"), true}));
}

// Pins how seconds are shown and which words count as true.
TEST(SystemTweaksTextTest, FormattedSecondsAndTruthyWords)
{
    // Hours appear from 3600 seconds on and do not wrap at a day: 90000 / 3600 gives 25:00:00.
    const QList<std::pair<qint64, QString>> times = {{0, "00:00"},       {59, "00:59"},       {3599, "59:59"},
                                                     {3600, "01:00:00"}, {86399, "23:59:59"}, {90000, "25:00:00"}};
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(formattedSeconds(seconds), text) << seconds;
    // Surrounding white space and letter case are ignored.
    for (const QString yes : {" YES\n", "True", "1"})
        EXPECT_TRUE(GSettingsClient::isTruthy(yes)) << yes.toStdString();
    // The single letter "y" does not count as a yes.
    for (const QString no : {"0", "no", "false", "y", ""})
        EXPECT_FALSE(GSettingsClient::isTruthy(no)) << no.toStdString();
}

// Checks the GVariant text helpers: what is written must read back unchanged, and malformed text
// must give no value instead of a guess.
TEST(SystemTweaksTextTest, StringsSurviveTheSettingsTextFormat)
{
    // Quotes, backslashes, control characters, text beyond ASCII and an empty string are the cases
    // where escaping could go wrong.
    for (const QString& value : {QString("/home/a b/Pictures"), QString("it's \"here\""), QString("$HOME `x` \\n"),
                                 QString("line\nbreak\ttab"), QString("截图 📷"), QString()}) {
        const QString literal = GSettingsClient::stringLiteral(value);
        // A failed parse holds no value and so never equals the expected string, not even the
        // empty one.
        EXPECT_EQ(GSettingsClient::parseString(literal), value) << literal.toStdString();
    }
    // GVariant prints a string in double quotes when it contains a single quote, so both quote
    // styles must be read.
    EXPECT_EQ(GSettingsClient::parseString("\"double \\\"quoted\\\"\""), QString("double \"quoted\""));
    EXPECT_EQ(GSettingsClient::parseString("'\\u00e9'"), QString("é"));
    // Bare text and an unclosed quote are both refused, which keeps a bad reading distinct from an
    // empty string.
    EXPECT_FALSE(GSettingsClient::parseString("png").has_value());
    EXPECT_FALSE(GSettingsClient::parseString("'open").has_value());
    EXPECT_EQ(GSettingsClient::parseStringList("['<Shift>Print', 'x']"), (QStringList{"<Shift>Print", "x"}));
    // The typed empty array is a valid list without entries, whereas the missing comma below makes
    // the text invalid.
    EXPECT_EQ(GSettingsClient::parseStringList("@as []"), QStringList{});
    EXPECT_FALSE(GSettingsClient::parseStringList("['a' 'b']").has_value());
    // <Primary> is shown as Ctrl, and the parts are joined with " + " in their given order.
    EXPECT_EQ(SystemTweaksService::shortcutText("<Primary><Alt>Delete"), "Ctrl + Alt + Delete");
}
