/*
 * Runs the uninstaller's screen model against a fixture home and checks what a view would read
 * from it: lists, ticks, confirmation texts and results. Tests add records first, then load()
 * hands a copy of them to a new model and waits for the list. Loading, the running check and the
 * uninstall finish later than the call that starts them, so each is followed by a wait on the
 * model's state. Two table tests need no model, because presentationFor is a static function from
 * a result to the lines shown.
 */
#include "Features/Organization/AppUninstaller/AppUninstallerScreenModel.h"
#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/AppUninstaller/AppUninstallerFixture.h"
#include "Shared/ByteCountFormatter.h"
#include "Support/RealWait.h"

#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

namespace {
struct ModelFixture {
    UninstallerFixtureHome home;
    QList<AppCatalogue::Record> records;
    std::unique_ptr<AppUninstallerScreenModel> model;

    // The reference points into the records list and holds only until the next add(), which may
    // move the elements. Changes through it reach the model only when made before load().
    AppCatalogue::Record& add(const QString& name, qint64 size, const QStringList& aliases = {}, const QString& id = {})
    {
        // The launcher's name is the lower-case name without spaces, "Editor 10" giving
        // editor10.desktop. Names that differ only in case or spaces would share one file.
        const QString file = home.file(
            QStringLiteral(".local/share/applications/%1.desktop").arg(name.toLower().remove(QLatin1Char(' '))), size);
        records.append(uninstallerRecord(name, file, size, id));
        records.last().aliases += aliases;
        return records.last();
    }
    void load(AppProcessControl::ProcessLister processes = {})
    {
        // The lambda below keeps its own copy of the dependencies, so records added after this
        // point do not reach the model.
        auto dependencies = uninstallerDependencies(home, records);
        // Without a lister the default from uninstallerDependencies stays, which reports no
        // processes.
        if (processes)
            dependencies.processes = std::make_shared<AppProcessControl>(processes, 0);
        model = std::make_unique<AppUninstallerScreenModel>(
            std::make_shared<AppUninstallerService>([dependencies] { return dependencies; }));
        model->loadInstalledApps();
        waitIdle();
    }
    // The confirmation opens once the running check is back.
    void request(const QString& id) const
    {
        model->requestUninstall(id);
        // A failed ASSERT leaves only this helper, not the calling test, which carries on after
        // the failure is recorded.
        ASSERT_TRUE(RealWait::until([this] { return model->appToUninstall().has_value(); }));
    }
    void waitIdle() const
    {
        // Both flags have to be down, so the same wait serves after loading and after an
        // uninstall.
        ASSERT_TRUE(RealWait::until([this] { return !model->isLoading() && !model->isUninstalling(); }));
    }
    QStringList names(const QList<InstalledAppItem>& apps) const
    {
        QStringList list;
        for (const auto& app : apps)
            list.append(app.name);
        return list;
    }
    const InstalledAppItem& app(const QString& name) const
    {
        for (const auto& item : model->apps())
            if (item.name == name)
                return item;
        // An unknown name is recorded as a failure and answered with an empty item. It is static
        // so that the returned reference stays valid and the test can run on.
        static InstalledAppItem none;
        ADD_FAILURE() << "no app " << name.toStdString();
        return none;
    }
};
} // namespace

TEST(AppUninstallerScreenModelTest, SearchAndSortTables)
{
    ModelFixture f;
    // The sizes are 100, 100 and 900, which gives the total of 1100. The two Editors tie on
    // purpose, to show the order within equal sizes.
    f.add(QStringLiteral("Editor 10"), 100);
    f.add(QStringLiteral("Editor 2"), 100, {QStringLiteral("编辑器")});
    f.add(QStringLiteral("Big"), 900, {}, QStringLiteral("org.example.Big"));
    f.load();
    const qint64 total = f.model->totalOccupiedBytes();
    EXPECT_EQ(total, 1100);

    struct Case {
        QString search;
        bool bySize;
        QStringList expected;
    };
    // By name, digits compare as numbers, so "Editor 2" comes before "Editor 10"; by size the tied
    // pair comes out the other way round. A search of blanks only filters nothing. The other
    // searches ignore case and also match an alias ("编辑" in "编辑器") or the application id
    // ("EXAMPLE.big" in "org.example.Big").
    const QList<Case> cases{
        {QString(), true, {QStringLiteral("Big"), QStringLiteral("Editor 10"), QStringLiteral("Editor 2")}},
        {QString(), false, {QStringLiteral("Big"), QStringLiteral("Editor 2"), QStringLiteral("Editor 10")}},
        {QStringLiteral(" \n "),
         true,
         {QStringLiteral("Big"), QStringLiteral("Editor 10"), QStringLiteral("Editor 2")}},
        {QStringLiteral("editor"), false, {QStringLiteral("Editor 2"), QStringLiteral("Editor 10")}},
        {QStringLiteral("编辑"), true, {QStringLiteral("Editor 2")}},
        {QStringLiteral("EXAMPLE.big"), true, {QStringLiteral("Big")}},
        {QStringLiteral("nothing"), true, {}},
    };
    for (const Case& test : cases) {
        f.model->setSearchText(test.search);
        // The order carries over from the previous case, so it is toggled only when it differs
        // from the wanted one.
        if (f.model->sortDescendingSize() != test.bySize)
            f.model->toggleSortOrder();
        EXPECT_EQ(f.names(f.model->filteredApps()), test.expected) << test.search.toStdString() << test.bySize;
        // The summary always counts every application.
        EXPECT_EQ(f.model->apps().size(), 3);
        EXPECT_EQ(f.model->totalOccupiedBytes(), total);
    }
}

TEST(AppUninstallerScreenModelTest, TicksFallBackToAllAndReloadTicksAgain)
{
    ModelFixture f;
    f.add(QStringLiteral("Writer"), 10);
    // The folders carry the application's name, which is what ties them to it as leftovers: 100
    // bytes of cache and 10 of settings.
    f.home.file(QStringLiteral(".cache/Writer/a"), 100);
    f.home.file(QStringLiteral(".config/Writer/b"), 10);
    f.load();
    const InstalledAppItem writer = f.app(QStringLiteral("Writer"));
    ASSERT_EQ(writer.residuals.size(), 2);
    // The first leftover is the cache folder, as the sum further down shows: without it only 10
    // bytes of leftovers remain.
    const QString first = writer.residuals.at(0).id;
    EXPECT_EQ(f.model->effectiveSelection(writer).size(), 2);

    f.model->toggleResidualSelection(writer.id, first);
    EXPECT_FALSE(f.model->effectiveSelection(writer).contains(first));
    // The confirmation counts the application and the ticked leftovers only.
    f.request(writer.id);
    // 10 for the application and 10 for the settings; the unticked 100 of the cache are left out.
    // The message has to agree, with one leftover and 20 bytes.
    EXPECT_EQ(f.model->confirmationBytes(writer), 10 + 10);
    EXPECT_TRUE(f.model->confirmationMessage().startsWith(
        AppLocalization::format(QStringLiteral("app-uninstaller.confirm-message.one"),
                                {QStringLiteral("Writer"), 1, ByteCountFormatter::fileString(20)})));
    // The application's own path comes first, then the ticked leftovers.
    EXPECT_EQ(f.model->confirmationPaths(), (QStringList{writer.appPath, writer.residuals.at(1).path}));
    f.model->cancelUninstall();
    EXPECT_FALSE(f.model->appToUninstall().has_value());

    // Cancelling the confirmation kept the ticks as they were: this toggle turns the first
    // leftover on again, so it was still off.
    f.model->toggleResidualSelection(writer.id, first);
    EXPECT_TRUE(f.model->effectiveSelection(writer).contains(first));
    // Unticked once more right before the reload, so that two ticks afterwards can only come from
    // the reload itself.
    f.model->toggleResidualSelection(writer.id, first);
    f.model->loadInstalledApps();
    f.waitIdle();
    EXPECT_EQ(f.model->effectiveSelection(f.app(QStringLiteral("Writer"))).size(), 2);

    // An application without an entry counts every leftover, even one the scan left unticked.
    InstalledAppItem stranger = writer;
    stranger.id = QStringLiteral("/elsewhere");
    // The item's own flag is turned off to show that the fallback does not look at it.
    stranger.residuals[0].isSelected = false;
    EXPECT_EQ(f.model->effectiveSelection(stranger).size(), 2);
}

TEST(AppUninstallerScreenModelTest, FileNameTagAndRunningWarning)
{
    struct Case {
        QString name;
        QString file;
        bool tag;
    };
    // The tag is for a file name that tells the user something new. A difference in case or an
    // ending of ".APP" does not count, and a blank file name never shows a tag.
    for (const Case& test : QList<Case>{{QStringLiteral("Notes"), QStringLiteral("notes"), false},
                                        {QStringLiteral("Notes.APP"), QStringLiteral("notes"), false},
                                        {QStringLiteral("Notes"), QStringLiteral("  "), false},
                                        {QStringLiteral("备忘录"), QStringLiteral("notes"), true}}) {
        InstalledAppItem app(test.name, test.file, {}, std::nullopt, QStringLiteral("/x/y.desktop"), std::nullopt, {},
                             0, {}, false);
        app.bundleFileName = test.file;
        EXPECT_EQ(AppUninstallerScreenModel::shouldShowFileNameTag(app), test.tag) << test.file.toStdString();
    }

    ModelFixture f;
    f.add(QStringLiteral("Runner"), 10, {}, QStringLiteral("Org.Example.Runner"));
    f.add(QStringLiteral("Idle"), 10);
    // The process shares only the id with the record, and in another case, so the match has to
    // ignore case. Its program path, /usr/bin/x, has nothing to do with the launcher.
    f.load([] {
        return QList<AppProcessControl::Process>{
            {42, 0, QStringLiteral("/usr/bin/x"), {}, QStringLiteral("org.example.runner")}};
    });
    EXPECT_TRUE(f.model->isAppRunning(f.app(QStringLiteral("Runner"))));
    EXPECT_FALSE(f.model->isAppRunning(f.app(QStringLiteral("Idle"))));
    f.request(f.app(QStringLiteral("Runner")).id);
    // The warning stands on a line of its own at the very end, after the usual question.
    EXPECT_TRUE(f.model->confirmationMessage().endsWith(
        QLatin1Char('\n')
        + AppLocalization::format(QStringLiteral("app-uninstaller.running-warning"), {QStringLiteral("Runner")})));
}

TEST(AppUninstallerScreenModelTest, ACardLeavesOnlyWhenItsAppIsGone)
{
    ModelFixture f;
    f.add(QStringLiteral("Gone"), 10);
    auto& kept = f.add(QStringLiteral("Kept"), 10);
    // Set before load() copies the records, and before any further add() could move this one.
    kept.isProtected = true;
    f.home.file(QStringLiteral(".cache/Kept/x"), 5);
    f.load();

    // Called on the model directly, because f.request() waits for a confirmation and here none may
    // open.
    f.model->requestUninstall(f.app(QStringLiteral("Kept")).id);
    EXPECT_FALSE(f.model->appToUninstall().has_value()); // protected: no uninstall at all
    f.request(f.app(QStringLiteral("Gone")).id);
    f.model->executeUninstall();
    // The flag and the step text are already set when executeUninstall() returns, before any
    // waiting, so a view can show progress at once.
    EXPECT_TRUE(f.model->isUninstalling());
    EXPECT_TRUE(f.model->uninstallProgressStep().contains(QStringLiteral("Gone")));
    f.waitIdle();
    ASSERT_TRUE(f.model->uninstallResult().has_value());
    EXPECT_TRUE(f.model->uninstallResult()->mainAppDeleted);
    // The list shrinks without a reload: the removed application is gone and the protected one
    // stays.
    EXPECT_EQ(f.names(f.model->apps()), QStringList{QStringLiteral("Kept")});
    f.model->dismissResult();
    EXPECT_FALSE(f.model->uninstallResult().has_value());
}

TEST(AppUninstallerScreenModelTest, OutcomeToModalTable)
{
    using Remedy = AppUninstallResult::Failure::Remedy;
    // One leftover serves for all counts, since the table only cares how many there are and where
    // the failure points.
    AppResidualItem leftover(QStringLiteral("/h/.cache/x"), QStringLiteral("x"), 10, AppResidualType::caches);
    struct Case {
        const char* label;
        AppUninstallResult result;
        bool success;
        QString firstKey;
        bool cleared, failed, error;
        QString revealKey;
        bool offersDelete, offersAdministrator;
    };
    // The error has three states: none at all, an empty text and a real text. A case that passes
    // {} has none, while QString() is an error that is present but empty.
    auto make = [&](bool deleted, AppRemovalKind kind, int cleared, int failed, std::optional<QString> error,
                    QList<AppUninstallResult::Failure> failures = {}) {
        AppUninstallResult result;
        result.appName = QStringLiteral("App");
        result.appPath = QStringLiteral("/h/app.desktop");
        result.mainAppDeleted = deleted;
        result.mainRemoval = kind;
        for (int i = 0; i < cleared; ++i)
            result.deletedResiduals.append(leftover);
        for (int i = 0; i < failed; ++i)
            result.failedResiduals.append(leftover);
        result.errorMessage = error;
        result.failures = failures;
        return result;
    };
    // Success follows the application itself, so a leftover that stayed behind still gives a
    // success line along with a failed line. The reveal text names the leftover or the
    // application, whichever stayed, and the remedy in the failure decides between the delete and
    // the administrator offer. An empty error text shows no error line, just like no error.
    const QList<Case> cases{
        {"all trashed",
         make(true, AppRemovalKind::trashed, 2, 0, {}),
         true,
         QStringLiteral("app-uninstaller.success-moved-to-trash"),
         true,
         false,
         false,
         {},
         false,
         false},
        {"leftover stayed",
         make(true, AppRemovalKind::trashed, 1, 1, {},
              {{leftover.path, leftover.name, QStringLiteral("busy"), Remedy::deletePermanently}}),
         true, QStringLiteral("app-uninstaller.success-moved-to-trash"), true, true, false,
         QStringLiteral("app-uninstaller.locate-residual"), true, false},
        {"flatpak",
         make(true, AppRemovalKind::uninstalled, 0, 0, {}),
         true,
         QStringLiteral("app-uninstaller.success-uninstalled"),
         false,
         false,
         false,
         {},
         false,
         false},
        {"app stayed outside home",
         make(false, AppRemovalKind::none, 0, 1, QStringLiteral("no"),
              {{QStringLiteral("/opt/A.AppImage"), QStringLiteral("A"), QStringLiteral("denied"),
                Remedy::administrator}}),
         false, QStringLiteral("app-uninstaller.fail-moved-to-trash"), false, true, true,
         QStringLiteral("app-uninstaller.locate-app"), false, true},
        {"empty error",
         make(true, AppRemovalKind::deleted, 0, 0, QString()),
         true,
         QStringLiteral("app-uninstaller.success-deleted"),
         false,
         false,
         false,
         {},
         false,
         false},
    };
    for (const Case& test : cases) {
        const auto view = AppUninstallerScreenModel::presentationFor(test.result);
        EXPECT_EQ(view.success, test.success) << test.label;
        EXPECT_EQ(view.firstLine, AppLocalization::format(test.firstKey, {QStringLiteral("App")})) << test.label;
        EXPECT_EQ(!view.clearedLine.isEmpty(), test.cleared) << test.label;
        EXPECT_EQ(!view.failedLine.isEmpty(), test.failed) << test.label;
        EXPECT_EQ(!view.errorLine.isEmpty(), test.error) << test.label;
        // An empty key means there is nothing to reveal, which is the case wherever no failure was
        // listed.
        EXPECT_EQ(view.revealKey, test.revealKey) << test.label;
        EXPECT_EQ(view.offersDelete, test.offersDelete) << test.label;
        EXPECT_EQ(view.offersAdministrator, test.offersAdministrator) << test.label;
        // The line on freed space is there in each case, even when the application stayed.
        EXPECT_FALSE(view.freedLine.isEmpty()) << test.label;
    }
}

TEST(AppUninstallerScreenModelTest, TheRunningCheckIsRepeatedWhenConfirmingAndWhenTheRunStarts)
{
    ModelFixture f;
    f.add(QStringLiteral("Early"), 10, {}, QStringLiteral("org.example.early"));
    // The path is copied out here, because it is needed after the uninstall to see that the
    // launcher went.
    const QString lateEntry = f.add(QStringLiteral("Late"), 10, {}, QStringLiteral("org.example.late")).path;
    // Which applications run, as the test sets it; their processes are children of the test.
    auto running = std::make_shared<QHash<QString, qint32>>();
    // The model may call the lister while the test changes the table, so both sides take this
    // lock. Table and lock are shared pointers, which keeps them alive as long as the lister.
    auto lock = std::make_shared<QMutex>();
    f.load([running, lock] {
        QMutexLocker guard(lock.get());
        QList<AppProcessControl::Process> processes;
        // Signal 0 delivers nothing and only asks whether the process exists. An application thus
        // drops off the list by itself once its child has ended and been reaped.
        for (auto it = running->cbegin(); it != running->cend(); ++it)
            if (::kill(it.value(), 0) == 0)
                processes.append({it.value(), 0, {}, {}, it.key()});
        return processes;
    });
    QProcess early, late;
    for (QProcess* process : {&early, &late}) {
        // Thirty seconds of sleep stand in for an application that stays open while the steps
        // below run. Both children run from here on, but the model sees one only after its pid is
        // put into the table.
        process->start(QStandardPaths::findExecutable(QStringLiteral("sleep")), {QStringLiteral("30")});
        ASSERT_TRUE(process->waitForStarted(RealWait::ceilingMs));
    }
    const QString warning =
        AppLocalization::format(QStringLiteral("app-uninstaller.running-warning"), {QStringLiteral("Early")});

    // Started after the list was loaded: the confirmation still names it.
    {
        // The lock is held only for the insert. Keeping it during the request would block the
        // lister that the running check waits for.
        QMutexLocker guard(lock.get());
        running->insert(QStringLiteral("org.example.early"), qint32(early.processId()));
    }
    f.request(f.app(QStringLiteral("Early")).id);
    EXPECT_TRUE(f.model->confirmationMessage().endsWith(warning));
    // Cleared before the next request, whose wait would otherwise be satisfied at once by this
    // confirmation.
    f.model->cancelUninstall();

    // Started between the confirmation and the run: the run stops untouched and asks again.
    f.request(f.app(QStringLiteral("Late")).id);
    const QString lateWarning =
        AppLocalization::format(QStringLiteral("app-uninstaller.running-warning"), {QStringLiteral("Late")});
    // Late is not in the table yet, so its confirmation opens without the warning. The difference
    // to the second confirmation below rests on this.
    EXPECT_FALSE(f.model->confirmationMessage().endsWith(lateWarning));
    {
        QMutexLocker guard(lock.get());
        running->insert(QStringLiteral("org.example.late"), qint32(late.processId()));
    }
    // The check is repeated as the run starts and now finds Late, which the user has not been told
    // about.
    f.model->executeUninstall();
    ASSERT_TRUE(RealWait::until([&f] { return f.model->appToUninstall().has_value(); }));
    // Asking again is neither a run in progress nor a result: both have to be clear while the new
    // confirmation is open.
    EXPECT_FALSE(f.model->isUninstalling());
    EXPECT_FALSE(f.model->uninstallResult().has_value());
    EXPECT_TRUE(f.model->confirmationMessage().startsWith(
        AppLocalization::format(QStringLiteral("app-uninstaller.started-meanwhile"), {QStringLiteral("Late")})));
    EXPECT_TRUE(f.model->confirmationMessage().endsWith(lateWarning));
    // Nothing was touched by the stopped run: the launcher is still there and the process was not
    // asked to quit.
    EXPECT_TRUE(f.home.exists(lateEntry));
    EXPECT_EQ(late.state(), QProcess::Running);

    // Told now, the user confirms: the application is asked to quit and goes.
    f.model->executeUninstall();
    ASSERT_TRUE(RealWait::until([&f] { return f.model->uninstallResult().has_value(); }));
    EXPECT_TRUE(f.model->uninstallResult()->mainAppDeleted);
    // Waited for, because the QProcess notices the end of its child only some time after the child
    // is gone.
    EXPECT_TRUE(RealWait::until([&late] { return late.state() == QProcess::NotRunning; }));
    EXPECT_FALSE(f.home.exists(lateEntry));
    // Early was only asked about and then cancelled, so its process still runs. It is ended and
    // reaped here before the QProcess objects go.
    early.kill();
    early.waitForFinished();
}

TEST(AppUninstallerScreenModelTest, LaunchersSayPlainlyWhatStays)
{
    // The removal kind picks between the trashed and deleted wording, and a kept package picks the
    // text that names it. With nothing removed by the run itself, the text says the launcher was
    // already gone, although the case has a package.
    const struct {
        bool launcherOnly;
        const char* package;
        AppRemovalKind removal;
        const char* key;
    } cases[] = {
        {false, "", AppRemovalKind::trashed, "app-uninstaller.success-moved-to-trash"},
        {true, "", AppRemovalKind::trashed, "app-uninstaller.success-launcher-only"},
        {true, "", AppRemovalKind::deleted, "app-uninstaller.success-launcher-only-deleted"},
        {true, "less", AppRemovalKind::trashed, "app-uninstaller.success-launcher-package"},
        {true, "less", AppRemovalKind::deleted, "app-uninstaller.success-launcher-package-deleted"},
        {true, "less", AppRemovalKind::none, "app-uninstaller.success-already-gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        AppUninstallResult result;
        result.appName = QStringLiteral("Pager");
        result.mainAppDeleted = true;
        result.mainRemoval = c.removal;
        result.launcherOnly = c.launcherOnly;
        result.keptPackage = QString::fromLatin1(c.package);
        QVariantList arguments{QStringLiteral("Pager")};
        // Only texts that name a package take a second argument. An empty C string begins with its
        // terminator, so this test is false for it.
        if (*c.package)
            arguments.append(QStringLiteral("less"));
        EXPECT_EQ(AppUninstallerScreenModel::presentationFor(result).firstLine,
                  AppLocalization::format(QString::fromLatin1(c.key), arguments));
    }
}
