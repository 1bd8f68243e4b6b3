/*
 * Checks what switching an item on or off does to the files and what it reports back. Each test
 * writes files through StartupFixture, takes a row from a fresh scan with scannedStartupItem and
 * hands it to StartupItemSwitcher, then compares the result and the disk. User entries are
 * switched by renaming, system entries by an override in the user's folder, and units through the
 * fake manager. A switch returns the row as read again, and a following switch has to start from
 * that row, since the path or state may have changed.
 */
#include "Features/Organization/StartupItems/StartupItemSwitcher.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "StartupFixture.h"
#include "Support/TreeDigest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace {
// Scans anew and returns a copy of the row, so the caller can keep it while the files change. That
// is how one test gets a row that is out of date.
StartupItem scannedStartupItem(const StartupItemScanner& scanner, const QString& label)
{
    for (const StartupItem& item : scanner.scan().items)
        if (item.label == label)
            return item;
    // ASSERT macros need a function returning void, so a missing label is recorded as a failure
    // and an empty item is returned.
    ADD_FAILURE() << "no item " << label.toStdString();
    return {};
}
} // namespace

// A user entry goes off by gaining ".disabled" and on by losing it. The rename must work for names
// a shell would mangle and must not overwrite a file that already has the new name.
TEST(StartupItemSwitcherTest, RenamesUserEntriesWithAwkwardNamesAndNeverReplaces)
{
    StartupFixture fx;
    FakeSystemdUserManager manager;
    const StartupItemScanner scanner(fx.roots(), &manager);
    const StartupItemSwitcher switcher(scanner, &manager);
    // Quotes, backticks, a command substitution and a line break are all legal in a file name. If
    // the name went through a shell, it could be split or run instead of being taken literally.
    const QString awkward = "we'ird \"$(touch pwned)\" `x`\nline.desktop";
    fx.write(fx.userAutostart() + "/" + awkward, fx.entry("Name=Awkward\n"));

    StartupSwitchResult off = switcher.switchItem(scannedStartupItem(scanner, awkward), false);
    ASSERT_TRUE(off.succeeded) << off.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(fx.userAutostart() + "/" + awkward + ".disabled"));
    EXPECT_FALSE(QFileInfo::exists(fx.userAutostart() + "/" + awkward));
    // The item is optional, so it is checked before it is dereferenced here and in the switch back
    // on.
    ASSERT_TRUE(off.item);
    EXPECT_FALSE(off.item->isEnabled);

    // Starts from the returned item, whose path now ends in ".disabled". The row scanned first
    // would point at a name that no longer exists.
    StartupSwitchResult on = switcher.switchItem(*off.item, true);
    ASSERT_TRUE(on.succeeded) << on.error.toStdString();
    EXPECT_TRUE(on.item->isEnabled);
    EXPECT_EQ(on.item->filePath, fx.userAutostart() + "/" + awkward);
    EXPECT_FALSE(QFileInfo::exists(fx.path("pwned")));

    // A taken name: refused, both files as they were.
    fx.write(fx.userAutostart() + "/taken.desktop", fx.entry("Name=A\n"));
    // Both forms exist, so switching off would have to rename onto this file. Their different
    // names, A and B, show whether either one was replaced.
    fx.write(fx.userAutostart() + "/taken.desktop.disabled", fx.entry("Name=B\n"));
    const StartupSwitchResult taken = switcher.switchItem(scannedStartupItem(scanner, "taken.desktop"), false);
    EXPECT_FALSE(taken.succeeded);
    // A refusal has to carry a message as well as the failed flag.
    EXPECT_FALSE(taken.error.isEmpty());
    EXPECT_EQ(fx.read(fx.userAutostart() + "/taken.desktop"), fx.entry("Name=A\n"));
    EXPECT_EQ(fx.read(fx.userAutostart() + "/taken.desktop.disabled"), fx.entry("Name=B\n"));
}

// The entry is a link to a file elsewhere. Switching it off has to rename the link in the
// autostart folder and leave the file it points to alone.
TEST(StartupItemSwitcherTest, RenamesALinkNotItsTarget)
{
    StartupFixture fx;
    FakeSystemdUserManager manager;
    const StartupItemScanner scanner(fx.roots(), &manager);
    const QString target = fx.path("elsewhere/real.desktop");
    fx.write(target, fx.entry("Name=Linked\n"));
    ASSERT_TRUE(QFile::link(target, fx.userAutostart() + "/linked.desktop"));

    const StartupSwitchResult off =
        StartupItemSwitcher(scanner, &manager).switchItem(scannedStartupItem(scanner, "linked.desktop"), false);
    ASSERT_TRUE(off.succeeded) << off.error.toStdString();
    // isSymLink looks at the path itself, so this shows that the link was moved and not replaced
    // by a copy of its target.
    EXPECT_TRUE(QFileInfo(fx.userAutostart() + "/linked.desktop.disabled").isSymLink());
    EXPECT_TRUE(QFileInfo(target).isFile());
    EXPECT_EQ(fx.read(target), fx.entry("Name=Linked\n"));
}

// Such a file already has its plain name, so there is nothing to rename. The call succeeds, leaves
// the user's key in place and sets staysOffByOwnSetting to explain why the row is still off.
TEST(StartupItemSwitcherTest, SwitchingOnAnEntryOffByItsOwnKeySaysSo)
{
    StartupFixture fx;
    FakeSystemdUserManager manager;
    const StartupItemScanner scanner(fx.roots(), &manager);
    for (const QByteArray& key : {QByteArray("Hidden=true\n"), QByteArray("X-GNOME-Autostart-enabled=false\n")}) {
        SCOPED_TRACE(key.toStdString());
        // The same file is written again for each key, so only one off key is present at a time.
        fx.write(fx.userAutostart() + "/own.desktop", fx.entry(key));
        const StartupSwitchResult on =
            StartupItemSwitcher(scanner, &manager).switchItem(scannedStartupItem(scanner, "own.desktop"), true);
        EXPECT_TRUE(on.succeeded);
        EXPECT_TRUE(on.staysOffByOwnSetting);
        ASSERT_TRUE(on.item);
        EXPECT_FALSE(on.item->isEnabled);
        // The text must be unchanged: the key is reported, not removed.
        EXPECT_EQ(fx.read(fx.userAutostart() + "/own.desktop"), fx.entry(key));
    }
}

// A system entry is switched off by a user file of the same name holding Hidden=true. Two cases
// follow: an override made by the switch, and one the user already had.
TEST(StartupItemSwitcherTest, SystemEntriesAreHiddenByAUserOverrideAndTheSystemFolderIsNeverWritten)
{
    StartupFixture fx;
    FakeSystemdUserManager manager;
    const StartupItemScanner scanner(fx.roots(), &manager);
    const StartupItemSwitcher switcher(scanner, &manager);
    // The translated name and the comment would show up in the override if the system text were
    // copied.
    const QByteArray system = fx.entry("Name=Sys\nName[de]=System\n# a comment\n");
    fx.write(fx.systemAutostart(1) + "/sys.desktop", system);
    fx.write(fx.systemAutostart(2) + "/kept.desktop", fx.entry("Name=Kept\n"));
    // An override that hides nothing but has a key of its own. It must outlive both switches,
    // unlike one that exists only to hide.
    fx.write(fx.userAutostart() + "/kept.desktop", fx.entry("Name=Kept\nX-Own=mine\n"));
    // Taken before the first switch and compared at the very end, so a write to either system
    // folder by any step in between is noticed.
    const QByteArray before = treeDigest(fx.path("etc1")) + treeDigest(fx.path("etc2"));

    // Off writes the one line that hides it; on removes that file again.
    const StartupSwitchResult off = switcher.switchItem(scannedStartupItem(scanner, "sys.desktop"), false);
    ASSERT_TRUE(off.succeeded) << off.error.toStdString();
    EXPECT_FALSE(off.item->isEnabled);
    // Name and program still come from the system file, because the override holds neither.
    EXPECT_EQ(off.item->displayName, QString("Sys"));
    EXPECT_EQ(off.item->programPath, QString("/usr/bin/thing"));
    const auto copy = DesktopEntry::read(fx.userAutostart() + "/sys.desktop");
    ASSERT_TRUE(copy);
    // Comparing the whole map proves that Hidden is the only key. Keys are listed as group, slash,
    // key.
    EXPECT_EQ(copy->keyValues(), (QMap<QString, QString>{{"Desktop Entry/Hidden", "true"}}));
    const StartupSwitchResult on = switcher.switchItem(*off.item, true);
    ASSERT_TRUE(on.succeeded) << on.error.toStdString();
    EXPECT_TRUE(on.item->isEnabled);
    // Once Hidden is gone nothing is left in the override, so the file is deleted and not kept
    // empty.
    EXPECT_FALSE(QFileInfo::exists(fx.userAutostart() + "/sys.desktop"));

    // An override holding keys of its own keeps them both ways.
    const StartupSwitchResult keptOff = switcher.switchItem(scannedStartupItem(scanner, "kept.desktop"), false);
    ASSERT_TRUE(keptOff.succeeded) << keptOff.error.toStdString();
    const StartupSwitchResult keptOn = switcher.switchItem(*keptOff.item, true);
    ASSERT_TRUE(keptOn.succeeded) << keptOn.error.toStdString();
    const auto kept = DesktopEntry::read(fx.userAutostart() + "/kept.desktop");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->string("X-Own"), QString("mine"));
    // Switching on removes the key; it does not write Hidden=false.
    EXPECT_FALSE(kept->hasKey("Hidden"));

    EXPECT_EQ(treeDigest(fx.path("etc1")) + treeDigest(fx.path("etc2")), before);
}

// The place of the override is already taken by something that is not a regular file. The system
// row is still listed, but switching it off must fail with a message.
TEST(StartupItemSwitcherTest, RefusesOverridesThatAreLinksOrFolders)
{
    StartupFixture fx;
    FakeSystemdUserManager manager;
    const StartupItemScanner scanner(fx.roots(), &manager);
    fx.write(fx.systemAutostart(1) + "/viaLink.desktop", fx.entry("Name=L\n"));
    fx.write(fx.systemAutostart(1) + "/viaDir.desktop", fx.entry("Name=D\n"));
    const QString victim = fx.path("victim.txt");
    fx.write(victim, "keep me");
    // Writing to the override's path would follow this link and overwrite the file it points to.
    ASSERT_TRUE(QFile::link(victim, fx.userAutostart() + "/viaLink.desktop"));
    QDir().mkpath(fx.userAutostart() + "/viaDir.desktop");

    // The list holds plain literals, so each is converted to a QString copy and not bound by
    // reference.
    for (const QString label : {"viaLink.desktop", "viaDir.desktop"}) {
        SCOPED_TRACE(label.toStdString());
        const StartupSwitchResult off =
            StartupItemSwitcher(scanner, &manager).switchItem(scannedStartupItem(scanner, label), false);
        EXPECT_FALSE(off.succeeded);
        EXPECT_FALSE(off.error.isEmpty());
    }
    // Checks both ends: the target keeps its text, and the link was not replaced by a new file.
    EXPECT_EQ(fx.read(victim), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(fx.userAutostart() + "/viaLink.desktop").isSymLink());
}

// The row was scanned while the file had its plain name. Switching it off is an error even though
// the entry is already off, and the result brings the current row so the caller can correct its
// list.
TEST(StartupItemSwitcherTest, AnEntryChangedSinceTheScanIsAnErrorWithTheRowReread)
{
    StartupFixture fx;
    FakeSystemdUserManager manager;
    const StartupItemScanner scanner(fx.roots(), &manager);
    fx.write(fx.userAutostart() + "/moved.desktop", fx.entry());
    const StartupItem item = scannedStartupItem(scanner, "moved.desktop");
    // Renamed directly, not through the switcher, so the item held above still has the old path.
    ASSERT_TRUE(QFile::rename(fx.userAutostart() + "/moved.desktop", fx.userAutostart() + "/moved.desktop.disabled"));

    const StartupSwitchResult off = StartupItemSwitcher(scanner, &manager).switchItem(item, false);
    EXPECT_FALSE(off.succeeded);
    EXPECT_FALSE(off.error.isEmpty());
    ASSERT_TRUE(off.item);
    EXPECT_FALSE(off.item->isEnabled);
    EXPECT_TRUE(QFileInfo::exists(fx.userAutostart() + "/moved.desktop.disabled"));
}

// Units are never renamed or overridden; the switch asks the manager and hands its error back.
TEST(StartupItemSwitcherTest, UnitsGoThroughTheUserManager)
{
    StartupFixture fx;
    FakeSystemdUserManager manager;
    const StartupItemScanner scanner(fx.roots(), &manager);
    const QString unit = fx.userUnits() + "/mine.service";
    fx.write(unit, "[Service]\nExecStart=/usr/bin/mine\n");
    QDir().mkpath(fx.userUnits() + "/default.target.wants");
    // Without this link the unit would count as enabled for everyone and be protected, as
    // "global.service" is below.
    QFile::link(unit, fx.userUnits() + "/default.target.wants/mine.service");
    manager.files = {{unit, "enabled"}, {fx.path("usr/global.service"), "enabled"}};

    const StartupSwitchResult off =
        StartupItemSwitcher(scanner, &manager).switchItem(scannedStartupItem(scanner, "mine.service"), false);
    ASSERT_TRUE(off.succeeded) << off.error.toStdString();
    EXPECT_FALSE(off.item->isEnabled);
    // The fake logs each request as the wanted state followed by the unit name, not by its path.
    EXPECT_TRUE(manager.calls.contains("disabled mine.service"));

    // From here the fake refuses. Its text must reach the caller unchanged, together with a row
    // that still shows the unit off.
    manager.failure = "Access denied";
    const StartupSwitchResult on = StartupItemSwitcher(scanner, &manager).switchItem(*off.item, true);
    EXPECT_FALSE(on.succeeded);
    EXPECT_EQ(on.error, QString("Access denied"));
    EXPECT_FALSE(on.item->isEnabled);

    // Enabled for everyone: refused before the manager is asked.
    manager.calls.clear();
    const StartupSwitchResult global =
        StartupItemSwitcher(scanner, &manager).switchItem(scannedStartupItem(scanner, "global.service"), false);
    EXPECT_FALSE(global.succeeded);
    for (const QString& call : manager.calls)
        EXPECT_TRUE(call.startsWith("list")) << call.toStdString();
}

// After off and on again the user's folder must be as it was, whatever the system file looks like.
TEST(StartupItemSwitcherTest, SwitchingASystemEntryOffAndOnLeavesNoCopyBehind)
{
    // Entries whose full copy never compared equal again (a blank line before an action group,
    // "Hidden=false"), and a copy an earlier version wrote.
    StartupFixture fx;
    FakeSystemdUserManager manager;
    const StartupItemScanner scanner(fx.roots(), &manager);
    const StartupItemSwitcher switcher(scanner, &manager);
    // The action group has an Exec of its own, and a blank line stands before it. The switch must
    // cope without touching either.
    fx.write(fx.systemAutostart(1) + "/actions.desktop",
             fx.entry("Name=Actions\n\n[Desktop Action new]\nName=New\nExec=/usr/bin/thing --new\n"));
    fx.write(fx.systemAutostart(1) + "/shown.desktop", fx.entry("Name=Shown\nHidden=false\n"));
    fx.write(fx.systemAutostart(1) + "/old.desktop", fx.entry("Name=Old\n\nX-Extra=1\n"));
    // A full copy that differs from the system entry only by Hidden=true. Switching on removes the
    // whole file, because nothing in it is the user's own; compare "X-Own" in the test above,
    // which is kept.
    fx.write(fx.userAutostart() + "/old.desktop", fx.entry("Name=Old\nHidden=true\n\nX-Extra=1\n"));
    for (const char* label : {"actions.desktop", "shown.desktop"}) {
        SCOPED_TRACE(label);
        const StartupSwitchResult off = switcher.switchItem(scannedStartupItem(scanner, label), false);
        ASSERT_TRUE(off.succeeded) << off.error.toStdString();
        EXPECT_FALSE(off.item->isEnabled);
        const StartupSwitchResult on = switcher.switchItem(*off.item, true);
        ASSERT_TRUE(on.succeeded) << on.error.toStdString();
        EXPECT_TRUE(on.item->isEnabled);
        EXPECT_FALSE(QFileInfo::exists(fx.userAutostart() + "/" + label));
    }
    const StartupSwitchResult oldOn = switcher.switchItem(scannedStartupItem(scanner, "old.desktop"), true);
    ASSERT_TRUE(oldOn.succeeded) << oldOn.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(fx.userAutostart() + "/old.desktop"));

    // Switched off, the system entry changes meanwhile: switched on again, the change shows.
    const StartupSwitchResult off = switcher.switchItem(scannedStartupItem(scanner, "actions.desktop"), false);
    ASSERT_TRUE(off.succeeded);
    // Replaces the system text while the override is in place. The override holds no name, so the
    // next read has to give "Renamed Actions" and not a name saved at switch-off.
    fx.write(fx.systemAutostart(1) + "/actions.desktop", fx.entry("Name=Renamed Actions\n"));
    // Scanned again, since the earlier result still describes the old system file.
    const StartupSwitchResult on = switcher.switchItem(scannedStartupItem(scanner, "actions.desktop"), true);
    ASSERT_TRUE(on.succeeded) << on.error.toStdString();
    EXPECT_EQ(on.item->displayName, QString("Renamed Actions"));
    EXPECT_FALSE(QFileInfo::exists(fx.userAutostart() + "/actions.desktop"));
}
