/*
 * Checks uninstalling from the scan to the removal, in a temporary home and with app records
 * supplied by each engine case. An engine case usually scans, picks an InstalledAppItem and passes
 * it to uninstall with the ids of the ticked leftovers; what could not be removed comes back in an
 * AppUninstallResult, whose remedies decide what escalate may try next. The item carries what the
 * scan saw, so a file changed between scan and run can be noticed. The remaining cases check the
 * matching of processes by program path, with real child processes, and the rules by which the
 * removal helper is found and refuses paths.
 */
#include "Features/Organization/AppUninstaller/AppUninstallEngine.h"
#include "Features/Organization/AppUninstaller/AppUninstallerFixture.h"
#include "Features/Organization/AppUninstaller/PrivilegedRemoval.h"
#include "Core/Localization/AppLocalization.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// Each call scans anew, so the item describes the disk at that moment. A missing name marks the
// test as failed but does not end it: the fatal gtest checks need a function returning void, so
// the caller goes on with an empty item.
InstalledAppItem onlyApp(const AppUninstallEngine& engine, const QString& name)
{
    for (const InstalledAppItem& app : engine.scanInstalledApps())
        if (app.name == name)
            return app;
    ADD_FAILURE() << "no app " << name.toStdString();
    return {};
}

// Returns the ids of all leftovers whatever their isSelected says. uninstall takes the choice as a
// separate set, so this ticks even those the scan left unticked.
QSet<QString> allResidualIds(const InstalledAppItem& app)
{
    QSet<QString> ids;
    for (const auto& residual : app.residuals)
        ids.insert(residual.id);
    return ids;
}
} // namespace

TEST(AppUninstallEngineTest, ScanReportsEachAppSortsBySizeAndUnticksSharedLeftovers)
{
    UninstallerFixtureHome home;
    const QString small = home.file(QStringLiteral(".local/share/applications/small.desktop"), 10);
    const QString big = home.file(QStringLiteral(".local/share/applications/big.desktop"), 20);
    const QString other = home.file(QStringLiteral(".local/share/applications/other.desktop"), 30);
    home.file(QStringLiteral(".cache/shared-cache/blob"), 1000);
    home.file(QStringLiteral(".config/Big/settings.ini"), 500);
    auto smallRecord = uninstallerRecord(QStringLiteral("Small"), small, 10);
    // Both records get this alias, so .cache/shared-cache is found as a leftover of Small and of
    // Big.
    smallRecord.aliases.append(QStringLiteral("shared-cache"));
    auto bigRecord = uninstallerRecord(QStringLiteral("Big"), big, 20);
    bigRecord.aliases.append(QStringLiteral("shared-cache"));
    const AppUninstallEngine engine(
        uninstallerDependencies(home, {smallRecord, bigRecord, uninstallerRecord(QStringLiteral("Other"), other, 30)}));

    QList<QPair<double, QString>> reports;
    const auto apps = engine.scanInstalledApps([&reports](double f, const QString& t) { reports.append({f, t}); });
    // One report per app is expected, with a fraction that already counts the app reported: 1/3
    // for the first and 3/3 for the last. The reports follow the order of the records, so Big is
    // the second, while the returned list is sorted by size.
    ASSERT_EQ(reports.size(), 3);
    EXPECT_DOUBLE_EQ(reports.at(0).first, 1.0 / 3);
    EXPECT_DOUBLE_EQ(reports.at(2).first, 1.0);
    EXPECT_TRUE(reports.at(1).second.contains(QStringLiteral("Big")));
    // The largest app comes first. The shared 1000 bytes count in full for both apps that lead to
    // them, which gives 1520 for Big, 1010 for Small and 30 for Other.
    ASSERT_EQ(apps.size(), 3);
    EXPECT_EQ(apps.at(0).name, QStringLiteral("Big"));   // 20 + 1000 + 500
    EXPECT_EQ(apps.at(1).name, QStringLiteral("Small")); // 10 + 1000
    EXPECT_EQ(apps.at(2).name, QStringLiteral("Other"));
    // Small leads to the shared folder alone, so its leftovers start unticked and name Big as the
    // other app. Removing them with Small would take the cache away from Big.
    for (const auto& residual : apps.at(1).residuals) {
        EXPECT_FALSE(residual.isSelected);
        EXPECT_EQ(residual.sharedWith, QStringList{QStringLiteral("Big")});
    }
    // A leftover only this app leads to stays ticked.
    for (const auto& residual : apps.at(0).residuals)
        EXPECT_EQ(residual.isSelected, residual.sharedWith.isEmpty()) << residual.path.toStdString();
}

TEST(AppUninstallEngineTest, MovesTheAppAndTickedLeftoversToTheTrashWithInfoFiles)
{
    UninstallerFixtureHome home;
    const QString entry = home.file(QStringLiteral(".local/share/applications/writer.desktop"), 40);
    const QString data = home.file(QStringLiteral(".local/share/Writer/doc.db"), 300);
    const QString cache = home.file(QStringLiteral(".cache/Writer/c"), 70);
    const AppUninstallEngine engine(
        uninstallerDependencies(home, {uninstallerRecord(QStringLiteral("Writer"), entry, 40)}));
    const InstalledAppItem app = onlyApp(engine, QStringLiteral("Writer"));
    // The scan reports the folders .local/share/Writer and .cache/Writer, not the files in them,
    // and both are found whether or not they are ticked later.
    ASSERT_EQ(app.residuals.size(), 2);

    // Collects the progress texts of uninstall; two are expected for a run that moves two things,
    // the launcher and the data folder. The ticked id is the folder's path, as a leftover is
    // identified by its path.
    QStringList steps;
    // Only the data folder is ticked; the cache stays.
    const auto result =
        engine.uninstall(app, {QFileInfo(data).path()}, [&steps](const QString& s) { steps.append(s); });
    EXPECT_TRUE(result.mainAppDeleted);
    EXPECT_EQ(result.mainRemoval, AppRemovalKind::trashed);
    EXPECT_EQ(result.deletedResiduals.size(), 1);
    EXPECT_TRUE(result.failures.isEmpty());
    // 40 bytes for the launcher plus 300 for the data folder. The 70 bytes of the cache were not
    // ticked and do not count.
    EXPECT_EQ(result.totalFreedBytes, 340);
    EXPECT_EQ(steps.size(), 2);
    EXPECT_FALSE(home.exists(entry));
    EXPECT_FALSE(home.exists(QFileInfo(data).path()));
    EXPECT_TRUE(home.exists(cache));
    const QString trash = home.path(QStringLiteral(".local/share/Trash"));
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/files/Writer/doc.db")).isFile());
    // The trash format pairs each item under files with an info file of the same name plus
    // .trashinfo. Its Path line holds the place the item came from, and a file manager needs it to
    // put the item back.
    QFile info(trash + QStringLiteral("/info/writer.desktop.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("Path=" + QFile::encodeName(entry)));
}

TEST(AppUninstallEngineTest, RefusesWhatChangedSinceTheScanAndStopsAfterTheTrash)
{
    UninstallerFixtureHome home;
    const QString entry = home.file(QStringLiteral(".local/share/applications/tool.desktop"), 40);
    const QString data = home.file(QStringLiteral(".local/share/Tool/file"), 30);
    const QString cache = home.file(QStringLiteral(".cache/Tool/file"), 20);
    auto dependencies = uninstallerDependencies(home, {uninstallerRecord(QStringLiteral("Tool"), entry, 40)});
    // This engine is built before trashTopdirs is replaced below and serves only to scan. A second
    // engine, built from the changed dependencies, does the run with the item found here.
    const AppUninstallEngine scanning(dependencies);
    const InstalledAppItem app = onlyApp(scanning, QStringLiteral("Tool"));

    // After the scan: the data folder is swapped for a link to a folder outside.
    const QString outside = home.file(QStringLiteral("outside/keep.txt"), 5);
    // The folder has to go first, as QFile::link does not replace an existing entry. Afterwards
    // the path the scan recorded names a link instead of the folder, and following it would reach
    // keep.txt.
    QDir(QFileInfo(data).path()).removeRecursively();
    QFile::link(QFileInfo(outside).path(), QFileInfo(data).path());
    // The Trash of the cache's volume cannot be used: the run must not fall back to deleting.
    const QString cacheFolder = home.path(QStringLiteral(".cache"));
    const QString noVolume = home.path(QStringLiteral("no-such-volume"));
    const QString root = home.root();
    // Gives the top folder of the volume a path lies on: a folder that was not created for paths
    // under .cache, the home's root for the others. So moving to the Trash can fail for the cache
    // while the launcher still goes there. The strings are captured by value and do not depend on
    // the locals of this test.
    dependencies.environment.trashTopdirs = [cacheFolder, noVolume, root](const QString& folder) {
        return folder.startsWith(cacheFolder) ? noVolume : root;
    };
    const AppUninstallEngine engine(dependencies);
    const auto result = engine.uninstall(app, allResidualIds(app));

    // The app itself goes although both leftovers fail: a leftover that cannot be moved does not
    // hold back the launcher.
    EXPECT_TRUE(result.mainAppDeleted);
    EXPECT_EQ(result.failedResiduals.size(), 2);
    ASSERT_EQ(result.failures.size(), 2);
    EXPECT_TRUE(home.exists(outside));
    EXPECT_TRUE(QFileInfo(QFileInfo(data).path()).isSymLink());
    EXPECT_TRUE(home.exists(cache));
    using Remedy = AppUninstallResult::Failure::Remedy;
    // The swapped path is never pressed further; the cache may be deleted for good on request.
    EXPECT_EQ(result.failures.at(0).remedy, Remedy::none);
    EXPECT_EQ(result.failures.at(1).remedy, Remedy::deletePermanently);
    // Only failures whose remedy fits the requested escalation are listed. The swapped data path
    // has the remedy none, so it cannot reach a permanent deletion this way.
    EXPECT_EQ(AppUninstallEngine::escalationPaths(result, AppUninstallEngine::Escalation::deletePermanently),
              QStringList{QFileInfo(cache).path()});

    // escalate starts from the earlier result and returns an updated one. The cache folder moves
    // from failed to deleted and its 20 bytes are added to the former total, while the swapped
    // path remains the one failed leftover and the file behind the link is untouched.
    const auto after = engine.escalate(app, result, AppUninstallEngine::Escalation::deletePermanently);
    EXPECT_FALSE(home.exists(cache));
    EXPECT_EQ(after.failedResiduals.size(), 1);
    EXPECT_EQ(after.deletedResiduals.size(), 1);
    EXPECT_EQ(after.totalFreedBytes, result.totalFreedBytes + 20);
    EXPECT_TRUE(home.exists(outside));
}

TEST(AppUninstallEngineTest, ProtectedAppsStayFlatpaksUninstallAndOutsideItemsGoToTheHelper)
{
    UninstallerFixtureHome home;
    const QString system = home.file(QStringLiteral("usr/share/applications/calc.desktop"), 40);
    home.file(QStringLiteral(".cache/calc/c"), 20);
    auto calc = uninstallerRecord(QStringLiteral("calc"), system, 40);
    // The flag protects the app's own entry, not its leftovers: the run below reports an error for
    // the app and still removes the ticked cache folder.
    calc.isProtected = true;
    AppCatalogue::Record chat;
    chat.kind = AppCatalogue::Kind::flatpak;
    chat.path = home.path(QStringLiteral("flatpak/app/org.example.Chat"));
    chat.displayName = QStringLiteral("Chat");
    chat.appId = QStringLiteral("org.example.Chat");
    chat.flatpakRef = QStringLiteral("app/org.example.Chat/x86_64/stable");
    chat.size = 900;
    auto flatpaks = std::make_shared<FakeFlatpaks>();
    auto runner = std::make_shared<RecordingRunner>();
    const AppUninstallEngine engine(uninstallerDependencies(home, {calc, chat}, flatpaks, runner));

    const InstalledAppItem calcApp = onlyApp(engine, QStringLiteral("calc"));
    const auto kept = engine.uninstall(calcApp, allResidualIds(calcApp));
    EXPECT_FALSE(kept.mainAppDeleted);
    EXPECT_TRUE(kept.errorMessage.has_value());
    EXPECT_TRUE(home.exists(system));
    EXPECT_EQ(kept.deletedResiduals.size(), 1); // its leftovers in the user's folders may go

    const InstalledAppItem chatApp = onlyApp(engine, QStringLiteral("Chat"));
    const auto uninstalled = engine.uninstall(chatApp, {});
    EXPECT_EQ(uninstalled.mainRemoval, AppRemovalKind::uninstalled);
    // The Flatpak is handed over by its full ref, which names architecture and branch besides the
    // app id, and the removal is reported as a kind of its own instead of trashed.
    EXPECT_EQ(flatpaks->uninstalled, QStringList{chat.flatpakRef});
    // From here on the fake fails with this text. The engine has to pass it on inside
    // errorMessage, and the failure must not offer the administrator route, which is meant for
    // files and not for Flatpaks.
    flatpaks->failure = QStringLiteral("not allowed");
    const auto refused = engine.uninstall(chatApp, {});
    EXPECT_FALSE(refused.mainAppDeleted);
    EXPECT_TRUE(refused.errorMessage->contains(QStringLiteral("not allowed")));
    EXPECT_TRUE(AppUninstallEngine::escalationPaths(refused, AppUninstallEngine::Escalation::administrator).isEmpty());

    // An item in /opt the user may not change is offered to the helper, which runs through
    // pkexec with what the scan saw and the path as separate arguments.
    AppUninstallResult outside;
    // The failure is filled in by hand. Its administrator remedy is what makes escalate pick it
    // up, and the recorded command is what the test compares.
    outside.failures.append({QStringLiteral("/opt/Tool.AppImage"), QStringLiteral("Tool.AppImage"),
                             QStringLiteral("denied"), AppUninstallResult::Failure::Remedy::administrator});
    InstalledAppItem toolApp = chatApp;
    // The failed path and the item's appPath are the same, so the identity set below is the one
    // that belongs to the failure. Kind, device and inode become the single argument file:2049:77.
    toolApp.appPath = QStringLiteral("/opt/Tool.AppImage");
    toolApp.entry.identity.kind = ScannedFileIdentity::Kind::file;
    toolApp.entry.identity.device = 2049;
    toolApp.entry.identity.inode = 77;
    engine.escalate(toolApp, outside, AppUninstallEngine::Escalation::administrator);
    ASSERT_EQ(runner->calls.size(), 1);
    // Each part is an argument of its own, so blanks or special characters in a path need no
    // quoting. The -- marks the end of options, which keeps a path that starts with a dash from
    // being read as one.
    EXPECT_EQ(
        runner->calls.first(),
        (QStringList{QStringLiteral("pkexec"), QStringLiteral("/usr/libexec/tolvane-remove-helper"),
                     QStringLiteral("--"), QStringLiteral("file:2049:77"), QStringLiteral("/opt/Tool.AppImage")}));
    // An entry whose identity the scan did not record is never handed to the helper.
    const AppUninstallResult unrecorded =
        engine.escalate(chatApp, outside, AppUninstallEngine::Escalation::administrator);
    // Still the one call from the escalation before: nothing was added for the item without an
    // identity.
    EXPECT_EQ(runner->calls.size(), 1);
    ASSERT_EQ(unrecorded.failures.size(), 1);
    // The failure stays in the result, but its reason is replaced: "denied" becomes the text for
    // an entry that changed.
    EXPECT_EQ(unrecorded.failures.first().reason, AppLocalization::string(QStringLiteral("junk.failure.changed")));
}

TEST(AppUninstallEngineTest, ALaunchersProgramGoesWithItOnlyWhenItIsTheAppsAlone)
{
    UninstallerFixtureHome home;
    // The user's launcher of a packaged pager: its settings belong to the pager, which stays.
    const QString pager = home.file(QStringLiteral(".local/share/applications/less.desktop"), 30);
    const QString settings = home.file(QStringLiteral(".config/less/lesskey"), 50);
    auto less = uninstallerRecord(QStringLiteral("Pager"), pager, 30, QStringLiteral("less"));
    // This alias leads the scan to .config/less, which the name "Pager" would not.
    less.aliases.append(QStringLiteral("less"));
    // Marks the program as belonging to a package. The scan then reports the app as a
    // packageLauncher and leaves its settings unticked, since the program that uses them stays
    // installed.
    less.programFromPackage = true;
    less.packageName = QStringLiteral("less");
    less.programPath = QStringLiteral("/usr/bin/less");
    // A program unpacked in the user's home: its folder goes with its launcher.
    const QString editor = home.file(QStringLiteral(".local/share/applications/photoeditor.desktop"), 20);
    const QString program = home.file(QStringLiteral("opt/photoeditor/bin/photoeditor"), 5000);
    home.file(QStringLiteral("opt/photoeditor/lib/core.so"), 3000);
    auto photo = uninstallerRecord(QStringLiteral("Photo Editor"), editor, 20);
    photo.programPath = program;
    // Naming the folder makes all of it part of the app, so core.so counts and goes although only
    // the program's own path is recorded above.
    photo.programFolder = home.path(QStringLiteral("opt/photoeditor"));
    // A launcher of a program elsewhere: only the launcher is the app's.
    const QString notes = home.file(QStringLiteral(".local/share/applications/notes.desktop"), 10);
    const QString notesProgram = home.file(QStringLiteral(".local/bin/notes"), 10);
    auto note = uninstallerRecord(QStringLiteral("Notes"), notes, 10);
    note.programPath = notesProgram;
    // The pager runs; nobody asked for it to quit.
    auto dependencies = uninstallerDependencies(home, {less, photo, note});
    // The process list is supplied by the test, so the pager counts as running without one being
    // started.
    dependencies.processes = std::make_shared<AppProcessControl>(
        [] {
            return QList<AppProcessControl::Process>{
                {-7, 0, QStringLiteral("/usr/bin/less"), {}, QStringLiteral("less")}};
        },
        0);
    const AppUninstallEngine engine(dependencies);

    const InstalledAppItem pagerApp = onlyApp(engine, QStringLiteral("Pager"));
    EXPECT_EQ(pagerApp.source, AppSourceKind::packageLauncher);
    ASSERT_EQ(pagerApp.residuals.size(), 1);
    EXPECT_FALSE(pagerApp.residuals.first().isSelected);
    // False as the last argument means that a running app stops the run, as the Late case below
    // shows. Here the listed process belongs to the package's program, which stays, so it neither
    // stops the run nor counts as a survivor.
    const auto pagerResult = engine.uninstall(pagerApp, {}, {}, false);
    EXPECT_FALSE(pagerResult.stoppedBecauseRunning);
    EXPECT_EQ(pagerResult.survivingProcesses, 0);
    EXPECT_TRUE(pagerResult.mainAppDeleted);
    // launcherOnly tells that the program itself was left in place, and keptPackage names the
    // package that still holds it. For Notes below the package name is empty, because its program
    // comes from no package.
    EXPECT_TRUE(pagerResult.launcherOnly);
    EXPECT_EQ(pagerResult.keptPackage, QStringLiteral("less"));
    EXPECT_FALSE(home.exists(pager));
    EXPECT_TRUE(home.exists(settings));

    const InstalledAppItem photoApp = onlyApp(engine, QStringLiteral("Photo Editor"));
    EXPECT_EQ(photoApp.source, AppSourceKind::desktopEntry);
    // 5000 + 3000 = 8000 bytes for the program folder. mainSize adds the launcher's 20 bytes, and
    // the same 8020 must come back as freed, because launcher and folder go together.
    EXPECT_EQ(photoApp.programFolderSize, 8000);
    EXPECT_EQ(photoApp.mainSize, 8020);
    const auto photoResult = engine.uninstall(photoApp, {});
    EXPECT_TRUE(photoResult.mainAppDeleted);
    EXPECT_FALSE(photoResult.launcherOnly);
    EXPECT_EQ(photoResult.totalFreedBytes, 8020);
    EXPECT_FALSE(home.exists(editor));
    EXPECT_FALSE(home.exists(photoApp.programFolder));
    // The folder is moved as a whole: it lies in the Trash under its own name with its inner paths
    // unchanged.
    EXPECT_TRUE(QFileInfo(home.path(QStringLiteral(".local/share/Trash/files/photoeditor/bin/photoeditor"))).isFile());

    // The record has a programPath but no programFolder, so the run takes the launcher's 10 bytes
    // and leaves the program in .local/bin, a folder that other programs may share.
    const InstalledAppItem notesApp = onlyApp(engine, QStringLiteral("Notes"));
    const auto notesResult = engine.uninstall(notesApp, {});
    EXPECT_TRUE(notesResult.launcherOnly);
    EXPECT_TRUE(notesResult.keptPackage.isEmpty());
    EXPECT_TRUE(home.exists(notesProgram));
    EXPECT_EQ(notesResult.totalFreedBytes, 10);
}

TEST(AppUninstallEngineTest, AnAppStartedAfterTheConfirmationStopsTheRunUntouched)
{
    UninstallerFixtureHome home;
    const QString entry = home.file(QStringLiteral(".local/share/applications/late.desktop"), 10);
    const QString data = home.file(QStringLiteral(".local/share/Late/file"), 10);
    auto dependencies = uninstallerDependencies(
        home, {uninstallerRecord(QStringLiteral("Late"), entry, 10, QStringLiteral("org.example.late"))});
    int listed = 0;
    // Stands in for the system's process list and counts how often it is asked. The process has no
    // program path; its last field equals the string given to the record, and that ties it to the
    // app. The counter is captured by reference and has to outlive the engine.
    dependencies.processes = std::make_shared<AppProcessControl>(
        [&listed] {
            ++listed;
            return QList<AppProcessControl::Process>{{-7, 0, {}, {}, QStringLiteral("org.example.late")}};
        },
        0);
    const AppUninstallEngine engine(dependencies);
    const InstalledAppItem app = onlyApp(engine, QStringLiteral("Late"));
    const auto result = engine.uninstall(app, allResidualIds(app), {}, false);
    EXPECT_TRUE(result.stoppedBecauseRunning);
    EXPECT_FALSE(result.mainAppDeleted);
    // The check for running processes comes before the first move. Although all leftovers are
    // ticked, nothing is freed and both files stay, so the user can close the app and start again.
    EXPECT_EQ(result.totalFreedBytes, 0);
    EXPECT_TRUE(home.exists(entry));
    EXPECT_TRUE(home.exists(data));
    EXPECT_EQ(listed, 1); // asked once, nothing signalled
}

TEST(AppUninstallEngineTest, QuitsOnlyTheAppsOwnProcessesByProgramPath)
{
    UninstallerFixtureHome home;
    const QString sleepProgram = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleepProgram.isEmpty());
    // Two copies of one program with the same file name in different folders: matching by name
    // would end both, matching by full path ends only the first.
    const QString appProgram = home.path(QStringLiteral("Applications/sleepy/sleepy"));
    const QString otherProgram = home.path(QStringLiteral("Applications/other/sleepy"));
    QDir().mkpath(QFileInfo(appProgram).path());
    QDir().mkpath(QFileInfo(otherProgram).path());
    ASSERT_TRUE(QFile::copy(sleepProgram, appProgram));
    ASSERT_TRUE(QFile::copy(sleepProgram, otherProgram));
    // QProcess can start the copies only if the owner may execute them, so the permissions are set
    // here and not left to what the copy took over.
    QFile::setPermissions(appProgram, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    QFile::setPermissions(otherProgram, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    QProcess app;
    QProcess other; // same name, another program: must survive
    // The copies would run for 30 seconds, far longer than the 3000 given to terminate. An app
    // that is gone by then was ended and did not just run out.
    app.start(appProgram, {QStringLiteral("30")});
    other.start(otherProgram, {QStringLiteral("30")});
    ASSERT_TRUE(app.waitForStarted(RealWait::ceilingMs));
    ASSERT_TRUE(other.waitForStarted(RealWait::ceilingMs));

    // Built by hand without a scan. Id and other details stay empty, so the programPath set next
    // is what the process can be recognised by.
    InstalledAppItem item(QStringLiteral("Sleepy"), {}, {}, std::nullopt,
                          home.path(QStringLiteral(".local/share/applications/sleepy.desktop")), std::nullopt, {}, 0,
                          {}, false);
    item.programPath = appProgram;
    const AppProcessControl control;
    EXPECT_TRUE(control.isRunning(item));
    EXPECT_EQ(control.terminate(item, 3000), 0);
    EXPECT_TRUE(app.waitForFinished(RealWait::ceilingMs));
    EXPECT_EQ(app.exitStatus(), QProcess::CrashExit); // ended by the signal
    EXPECT_EQ(other.state(), QProcess::Running);
    // The other process is ended and waited for here, because destroying a QProcess that still
    // runs prints a warning and kills it.
    other.kill();
    other.waitForFinished();
}

// In a build folder the helper lies beside the program; installed, the program is in
// <prefix>/bin and the helper in <prefix>/libexec/tolvane.
TEST(PrivilegedRemovalTest, TheHelperIsFoundBesideABuiltProgramAndInLibexecWhenInstalled)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    // Nothing lies beside the program yet, so the installed place is returned, although no file
    // exists there either. A returned path is therefore no proof that the helper is present.
    EXPECT_EQ(PrivilegedRemoval::helperPath(bin),
              prefix.filePath(QStringLiteral("libexec/tolvane/tolvane-remove-helper")));
    QFile beside(bin + QStringLiteral("/tolvane-remove-helper"));
    // Opening for writing creates the file. Empty as it is, its presence is enough to be preferred
    // over the libexec path.
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.close();
    EXPECT_EQ(PrivilegedRemoval::helperPath(bin), beside.fileName());
}

TEST(PrivilegedRemovalTest, TheHelperRefusesHomesLinksAndAnythingNotDirectlyInASystemFolder)
{
    UninstallerFixtureHome home;
    const QString inHome = home.file(QStringLiteral("Applications/Tool.AppImage"), 10);
    // Takes the place of the real system folders, so the rules can be checked without writing to
    // /opt.
    const QStringList roots{home.path(QStringLiteral("opt"))};
    QDir().mkpath(roots.first());
    const QString allowed = home.file(QStringLiteral("opt/Tool.AppImage"), 10);
    QFile::link(inHome, home.path(QStringLiteral("opt/Link.AppImage")));
    // Answers whether a package owns a path. The later call whose function returns true shows that
    // a packaged file is refused even in an allowed folder.
    const auto noPackages = [](const QString&) { return false; };
    // The fixture's "opt" lies in the temporary home, so that home is left out of the homes here.
    EXPECT_FALSE(PrivilegedRemoval::refusal(allowed, {}, noPackages, roots).has_value());
    EXPECT_TRUE(PrivilegedRemoval::refusal(allowed, {home.root()}, noPackages, roots).has_value());
    // The link itself lies directly in the allowed folder, so its place is no reason to refuse it;
    // being a link is. Its target is the file in the home.
    EXPECT_TRUE(
        PrivilegedRemoval::refusal(home.path(QStringLiteral("opt/Link.AppImage")), {}, noPackages, roots).has_value());
    EXPECT_TRUE(PrivilegedRemoval::refusal(inHome, {}, noPackages, roots).has_value());
    // This spelling leads to the very file allowed above. It is refused all the same, because a
    // path with .. in it can name a place other than the one it appears to.
    EXPECT_TRUE(
        PrivilegedRemoval::refusal(roots.first() + QStringLiteral("/../opt/Tool.AppImage"), {}, noPackages, roots)
            .has_value());
    EXPECT_TRUE(PrivilegedRemoval::refusal(
                    allowed, {}, [](const QString&) { return true; }, roots)
                    .has_value());
    // Passing a folder under /home as a root does not open it for removal, even with an empty list
    // of homes.
    EXPECT_TRUE(
        PrivilegedRemoval::refusal(QStringLiteral("/home/someone/x"), {}, noPackages, {QStringLiteral("/home/someone")})
            .has_value());

    // The real helper, run directly (no pkexec), refuses a home path and leaves it.
    QProcess helper;
    // lstat describes the entry itself and does not follow a link, so the identity passed on is
    // that of the path as it stands.
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(inHome).constData(), &info), 0);
    const QString seen =
        PrivilegedRemoval::identityArgument(ScannedFileIdentity::fromStat(QFile::encodeName(inHome), info));
    // The build has to define TOLVANE_REMOVE_HELPER as a string literal with the helper's path.
    // The identity passed here is the true one, so the refusal is due to where the file lies and
    // not to a mismatch.
    helper.start(QStringLiteral(TOLVANE_REMOVE_HELPER), {QStringLiteral("--"), seen, inHome});
    ASSERT_TRUE(helper.waitForFinished(RealWait::ceilingMs));
    EXPECT_NE(helper.exitCode(), 0);
    EXPECT_TRUE(helper.readAllStandardError().contains("refused"));
    EXPECT_TRUE(home.exists(inHome));
    // Without what the scan saw, nothing is even looked at.
    QProcess unrecorded;
    // The path is the same as before but a word takes the place of the identity. The different
    // message shows that the helper stops at this argument, ahead of its rules about places.
    unrecorded.start(QStringLiteral(TOLVANE_REMOVE_HELPER),
                     {QStringLiteral("--"), QStringLiteral("unrecorded"), inHome});
    ASSERT_TRUE(unrecorded.waitForFinished(RealWait::ceilingMs));
    EXPECT_NE(unrecorded.exitCode(), 0);
    EXPECT_TRUE(unrecorded.readAllStandardError().contains("what the scan saw was not given"));
    // The argument carries the entry the helper compares with: its kind, device and inode.
    const ScannedFileIdentity carried = PrivilegedRemoval::identityFromArgument(seen, QFile::encodeName(inHome));
    // Checks the round trip: the identity turned into text and read back still matches the stat
    // data it was made from.
    EXPECT_TRUE(carried.isSameEntry(info));
    // With the inode missing, the argument gives no identity at all instead of a half-filled one,
    // which could match the wrong entry.
    EXPECT_FALSE(PrivilegedRemoval::identityFromArgument(QStringLiteral("file:1"), {}).isRecorded());
}
