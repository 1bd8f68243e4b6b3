/*
 * Checks how a scan turns autostart folders and user units into rows, and how those rows are named
 * and ordered. The scan tests write entry files through StartupFixture, pass its roots and a fake
 * or null systemd manager to StartupItemScanner, then look rows up by label with findStartupItem.
 * Friendly names and sorting are tested directly, without files. The language test changes a
 * process-wide setting and has to remove it before it ends.
 */
#include "Core/Services/SettingsStore.h"
#include "Features/Organization/StartupItems/StartupItemScanner.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "StartupFixture.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {
// Returns a pointer into the caller's list, so it is valid only while that list lives unchanged.
// The first match wins, and a label that is not listed gives null.
const StartupItem* findStartupItem(const QList<StartupItem>& items, const QString& label)
{
    for (const StartupItem& item : items)
        if (item.label == label)
            return &item;
    return nullptr;
}
} // namespace

// One scan covers the rules for merging files into rows. The label is the file name without
// ".disabled", so a user file, its renamed form and a system file of the same name all meet under
// one label.
TEST(StartupItemScannerTest, FoldsOverridesAndDecidesEnabledAndProtected)
{
    StartupFixture fx;
    FakeSystemdUserManager manager;
    // User entries: plain, renamed off, hidden, switched off by the GNOME key.
    fx.write(fx.userAutostart() + "/on.desktop", fx.entry("Name=On\n"));
    // The suffix alone switches this entry off; its text holds no key that does. The row is still
    // labelled "renamed.desktop".
    fx.write(fx.userAutostart() + "/renamed.desktop.disabled", fx.entry("Name=Renamed\n"));
    fx.write(fx.userAutostart() + "/hidden.desktop", fx.entry("Name=Hidden\nHidden=true\n"));
    // This key works like Hidden=true: the file keeps its plain name and the row is listed as off.
    fx.write(fx.userAutostart() + "/gnomeoff.desktop", fx.entry("Name=GnomeOff\nX-GNOME-Autostart-enabled=false\n"));
    // System entries: one overridden by the user, one shadowed by the first folder, session parts.
    fx.write(fx.systemAutostart(1) + "/sys.desktop", fx.entry("Name=Sys\n"));
    // Same file name as the system entry, so no second row appears. The row stays a systemAgent
    // and takes only its off state from Hidden=true here.
    fx.write(fx.userAutostart() + "/sys.desktop", fx.entry("Name=Sys\nHidden=true\n"));
    fx.write(fx.systemAutostart(1) + "/twice.desktop", fx.entry("Name=First\n"));
    // A later system folder loses to an earlier one: the single "twice.desktop" row must be named
    // "First".
    fx.write(fx.systemAutostart(2) + "/twice.desktop", fx.entry("Name=Second\n"));
    // A session phase key makes a row protected without switching it off, so "phase.desktop" is
    // expected enabled and protected. The KDE key below has the same effect.
    fx.write(fx.systemAutostart(2) + "/phase.desktop",
             fx.entry("Name=Phase\nX-GNOME-Autostart-Phase=Initialization\n"));
    fx.write(fx.systemAutostart(2) + "/kde.desktop", fx.entry("Name=Kde\nX-KDE-autostart-phase=1\n"));
    // Not entries: other names, a folder and a link to a folder named like one, malformed,
    // a hidden file, an oversized one.
    fx.write(fx.userAutostart() + "/notes.txt", "x");
    QDir().mkpath(fx.userAutostart() + "/folder.desktop");
    QFile::link(fx.path("config"), fx.userAutostart() + "/dirlink.desktop");
    // Without a group header the text is not a desktop entry, so the right file name is not enough
    // to be listed.
    fx.write(fx.userAutostart() + "/broken.desktop", "no group here\n\x01\x02");
    // The content is a valid entry, so the leading dot is the only reason to leave it out.
    fx.write(fx.userAutostart() + "/.dot.desktop", fx.entry());
    // The Comment value alone is maxBytes long, so the key name and the other lines push the file
    // over the limit whatever else fx.entry adds.
    fx.write(fx.userAutostart() + "/huge.desktop",
             fx.entry("Comment=" + QByteArray(DesktopEntry::maxBytes, 'a') + "\n"));

    const StartupScanResult result = StartupItemScanner(fx.roots(), &manager).scan();
    QStringList labels;
    for (const StartupItem& item : result.items)
        labels.append(item.label);
    // Sorting takes the scan order out of the comparison. Comparing the whole list also proves
    // that no rejected file got in and that "sys.desktop" and "twice.desktop" appear once each.
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"gnomeoff.desktop", "hidden.desktop", "kde.desktop", "on.desktop", "phase.desktop",
                                   "renamed.desktop", "sys.desktop", "twice.desktop"}));

    struct Expect {
        const char* label;
        StartupItemType type;
        bool enabled;
        bool isProtected;
        const char* name;
    };
    // Expected state for each of the eight labels. The two autostart phases are the only protected
    // rows, and the four off rows cover the suffix, both off keys and a user override.
    const Expect table[] = {
        {"on.desktop", StartupItemType::userAgent, true, false, "On"},
        {"renamed.desktop", StartupItemType::userAgent, false, false, "Renamed"},
        {"hidden.desktop", StartupItemType::userAgent, false, false, "Hidden"},
        {"gnomeoff.desktop", StartupItemType::userAgent, false, false, "GnomeOff"},
        {"sys.desktop", StartupItemType::systemAgent, false, false, "Sys"},
        {"twice.desktop", StartupItemType::systemAgent, true, false, "First"},
        {"phase.desktop", StartupItemType::systemAgent, true, true, "Phase"},
        {"kde.desktop", StartupItemType::systemAgent, true, true, "Kde"},
    };
    for (const Expect& row : table) {
        SCOPED_TRACE(row.label);
        const StartupItem* item = findStartupItem(result.items, row.label);
        // A fatal check, because the lines below dereference the pointer.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->type, row.type);
        EXPECT_EQ(item->isEnabled, row.enabled);
        EXPECT_EQ(item->isProtected, row.isProtected);
        EXPECT_EQ(item->displayName, QString::fromUtf8(row.name));
    }
    // The label drops the suffix but filePath keeps the real name on disk, which is what a later
    // rename has to start from.
    EXPECT_EQ(findStartupItem(result.items, "renamed.desktop")->filePath,
              fx.userAutostart() + "/renamed.desktop.disabled");
    // For an overridden entry filePath names the system file, not the user's override that
    // switched it off.
    EXPECT_EQ(findStartupItem(result.items, "sys.desktop")->filePath, fx.systemAutostart(1) + "/sys.desktop");
    EXPECT_EQ(findStartupItem(result.items, "sys.desktop")->programPath, QString("/usr/bin/thing"));
    // The fake manager answered with no units. An empty answer must not be reported as a manager
    // that could not be reached.
    EXPECT_FALSE(result.unitsUnavailable);
}

// Covers the order in which a display name is chosen: a known product in the label, the entry's
// own name, the program, then the last part of the label.
TEST(StartupItemScannerTest, FriendlyNames)
{
    struct Case {
        const char* label;
        // Empty when no program is known; the name then has to come from the label or the entry's
        // own name.
        std::optional<QString> program;
        const char* ownName;
        const char* expected;
    };
    // A known label beats the own name "Own", and "adobe-steam" matches two products but takes the
    // Adobe name. The program "launcher" gives "launcher", while plain "launch" is passed over for
    // the label's "tool". "run.sh" loses its extension, "Foo.app/Foo" gives "Foo", and "trailing."
    // has nothing after its dot, so the name is empty.
    const Case cases[] = {
        {"com.tencent.Lemon.monitor.desktop", std::nullopt, "Own", "腾讯 Lemon 状态监控服务"},
        {"com.example.SteamClient.desktop", std::nullopt, "", "Steam 游戏客户端启动项"},
        {"adobe-steam.desktop", std::nullopt, "", "Adobe 创意云后台自启服务"},
        // A Han short name wins even over a needle.
        {"com.docker.自动更新.desktop", std::nullopt, "Own", "自动更新"},
        // The entry's own name comes before the program.
        {"org.example.tool.desktop", QString("/opt/bin/launcher"), "Example Tool", "Example Tool"},
        {"org.example.tool.desktop", QString("/opt/Foo.app/Foo"), "", "Foo"},
        {"org.example.tool.desktop", QString("/usr/local/bin/launch"), "", "tool"},
        {"org.example.tool.desktop", QString("/opt/bin/launcher"), "", "launcher"},
        {"org.example.tool.desktop", QString("/opt/bin/run.sh"), "", "run"},
        {"backup.service", std::nullopt, "", "backup"},
        {"trailing.", std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The literals hold Chinese text, so both inputs and the expected name are decoded as
        // UTF-8.
        EXPECT_EQ(StartupItemNames::friendlyName(QString::fromUtf8(c.label), c.program, QString::fromUtf8(c.ownName)),
                  QString::fromUtf8(c.expected));
    }
}

// "a off" would come first by letter but is off, so it goes last. "item 1" before "Item 9" shows
// that case is ignored, and 9 before 10 that digits compare as numbers.
TEST(StartupItemScannerTest, SortsEnabledFirstThenNumbersByValue)
{
    QList<StartupItem> items;
    // Only the first element spells out std::pair, which decays its literal to const char*. The
    // others convert to that type, so names of different lengths fit in one list.
    for (const auto& [name, enabled] :
         {std::pair{"Item 10", true}, {"a off", false}, {"Item 9", true}, {"item 1", true}}) {
        StartupItem item;
        item.displayName = QString::fromUtf8(name);
        item.isEnabled = enabled;
        items.append(item);
    }
    sortStartupItems(items);
    QStringList names;
    for (const StartupItem& item : items)
        names.append(item.displayName);
    EXPECT_EQ(names, (QStringList{"item 1", "Item 9", "Item 10", "a off"}));
}

// Units come from the manager's list, while their names and programs come from the unit files.
// Four units are reported, each for a different outcome.
TEST(StartupItemScannerTest, UnitsFromTheUserManager)
{
    StartupFixture fx;
    FakeSystemdUserManager manager;
    const QString mine = fx.userUnits() + "/mine.service";
    const QString mineOff = fx.userUnits() + "/sync.service";
    // The "-" before the path is systemd's mark for ignoring a failed exit. It must not end up in
    // programPath, and neither must "--now".
    fx.write(mine, "[Unit]\nDescription=My backup\n[Service]\nExecStart=-/usr/bin/backup --now\n");
    // Quotes keep the space inside the path, so the program is "/opt/sync tool/sync". With no
    // Description the name falls back to the label, "sync".
    fx.write(mineOff, "[Service]\nExecStart=\"/opt/sync tool/sync\" -v\n");
    QDir().mkpath(fx.userUnits() + "/default.target.wants");
    // This link in the user's own folder is what makes the enabled unit one the user can switch
    // off, so its row is not protected.
    QFile::link(mine, fx.userUnits() + "/default.target.wants/mine.service");
    manager.files = {{mine, "enabled"},
                     {mineOff, "disabled"},
                     {fx.path("usr/pipewire.service"), "enabled"},
                     {fx.path("usr/idle.service"), "disabled"}};

    const StartupScanResult result = StartupItemScanner(fx.roots(), &manager).scan();
    // Three rows from four units: "idle.service" is disabled and lies outside the user's unit
    // folder, so it is left out. A disabled unit inside that folder, "sync.service", stays listed.
    ASSERT_EQ(result.items.size(), 3);
    const StartupItem* backup = findStartupItem(result.items, "mine.service");
    ASSERT_NE(backup, nullptr);
    EXPECT_TRUE(backup->isEnabled);
    EXPECT_FALSE(backup->isProtected);
    EXPECT_EQ(backup->displayName, QString("My backup"));
    EXPECT_EQ(backup->programPath, QString("/usr/bin/backup"));
    const StartupItem* sync = findStartupItem(result.items, "sync.service");
    EXPECT_FALSE(sync->isEnabled);
    EXPECT_EQ(sync->programPath, QString("/opt/sync tool/sync"));
    EXPECT_EQ(sync->displayName, QString("sync"));
    // Enabled for everyone (no link of the user's): one user cannot turn it off here.
    EXPECT_TRUE(findStartupItem(result.items, "pipewire.service")->isProtected);
    // One query asks for both states. value(0) gives an empty string if no call was made, so a
    // missing call fails the comparison instead of reading past the end.
    EXPECT_EQ(manager.calls.value(0), QString("list enabled,disabled *.service"));

    // The unit files are still on disk, yet no row appears: without the manager they are not read
    // as a substitute, and the flag tells the caller why the list is short.
    manager.reachable = false;
    const StartupScanResult without = StartupItemScanner(fx.roots(), &manager).scan();
    EXPECT_TRUE(without.unitsUnavailable);
    EXPECT_TRUE(without.items.isEmpty());
}

// An entry limited to other desktops stays in the list with its own switch state. Only
// notForThisDesktop and startsHere() depend on the current desktop.
TEST(StartupItemScannerTest, EntriesForOtherDesktopsAreShownButNotCounted)
{
    StartupFixture fx;
    fx.write(fx.userAutostart() + "/everywhere.desktop", fx.entry("Name=Everywhere\n"));
    fx.write(fx.userAutostart() + "/only-kde.desktop", fx.entry("Name=OnlyKde\nOnlyShowIn=KDE;\n"));
    fx.write(fx.userAutostart() + "/only-here.desktop", fx.entry("Name=OnlyHere\nOnlyShowIn=XFCE;GNOME;\n"));
    fx.write(fx.systemAutostart(1) + "/not-here.desktop", fx.entry("Name=NotHere\nNotShowIn=GNOME;\n"));
    fx.write(fx.systemAutostart(1) + "/not-kde.desktop", fx.entry("Name=NotKde\nNotShowIn=KDE\n"));
    // On "ubuntu:GNOME", "only-kde" lacks its desktop and "not-here" is ruled out by GNOME, which
    // leaves three of the five. With no desktop name, OnlyShowIn can never match and NotShowIn can
    // never exclude.
    const struct {
        QStringList desktops;
        QStringList startingHere;
    } cases[] = {
        // "ubuntu:GNOME": any of the names counts.
        {{"ubuntu", "GNOME"}, {"everywhere.desktop", "not-kde.desktop", "only-here.desktop"}},
        {{"KDE"}, {"everywhere.desktop", "not-here.desktop", "only-kde.desktop"}},
        // A desktop without a name runs no entry limited to some desktops.
        {{}, {"everywhere.desktop", "not-here.desktop", "not-kde.desktop"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktops.join(':').toStdString());
        StartupItemRoots roots = fx.roots();
        roots.currentDesktops = c.desktops;
        // A null manager is accepted; these entries need none.
        const StartupScanResult result = StartupItemScanner(roots, nullptr).scan();
        ASSERT_EQ(result.items.size(), 5);
        QStringList here;
        for (const StartupItem& item : result.items) {
            EXPECT_TRUE(item.isEnabled) << item.label.toStdString(); // the switch stays as the entry says
            // All five entries are enabled, so the desktop is the only thing that can keep one
            // from starting here.
            EXPECT_EQ(item.notForThisDesktop, !item.startsHere());
            if (item.startsHere())
                here.append(item.label);
        }
        // Those that start here come first.
        for (qsizetype i = 0; i < here.size(); ++i)
            EXPECT_TRUE(result.items.at(i).startsHere());
        here.sort();
        EXPECT_EQ(here, c.startingHere);
    }
}

// zh-Hans takes the zh_CN name and zh-Hant the zh_TW one. "Notes" has only zh_HK, which zh-Hant
// also accepts, while zh-Hans falls back to the plain name.
TEST(StartupItemScannerTest, NamesFollowTheChosenLanguage)
{
    StartupFixture fx;
    fx.write(fx.userAutostart() + "/clock.desktop",
             fx.entry("Name=Clock\nName[zh_CN]=时钟\nName[zh_TW]=時鐘\nName[de]=Uhr\n"));
    fx.write(fx.systemAutostart(1) + "/notes.desktop", fx.entry("Name=Notes\nName[zh_HK]=筆記\n"));
    const struct {
        const char* language;
        const char* clock;
        const char* notes;
    } cases[] = {
        {"en", "Clock", "Notes"},
        {"zh-Hans", "时钟", "Notes"},
        {"zh-Hant", "時鐘", "筆記"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the scan, since display names are settled while scanning; rows from an
        // earlier scan would keep their old language.
        SettingsStore::shared().setString(QStringLiteral("app.language"), QString::fromLatin1(c.language));
        const StartupScanResult result = StartupItemScanner(fx.roots(), nullptr).scan();
        for (const StartupItem& item : result.items)
            EXPECT_EQ(item.displayName, QString::fromUtf8(item.label == "clock.desktop" ? c.clock : c.notes));
    }
    // The store is shared by the whole process, so a leftover language would change names in later
    // tests. The checks above do not return on failure, so this line is still reached.
    SettingsStore::shared().remove(QStringLiteral("app.language"));
}
