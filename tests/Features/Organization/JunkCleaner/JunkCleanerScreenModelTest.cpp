/*
 * Tests the junk cleaner's screen model in two ways: a fixture runs it with the cleaner service on
 * a prepared home folder, and the flow tests swap the jobs for promises that the test finishes
 * itself. Apart from the test that destroys the model during a scan, they wait until the model is
 * idle and then read result, selection and messages from its state. Cleaning has a fixed order:
 * select, requestClean, confirmClean, and after a completed cleaning the model rescans on its own,
 * so busy covers both steps.
 */
#include "Features/Organization/JunkCleaner/JunkCleanerScreenModel.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Services/JunkCleanerService.h"
#include "Core/Services/JunkFixtureHome.h"
#include "Core/Services/RemovalGuard.h"
#include "Shared/ByteCountFormatter.h"
#include "Support/RealWait.h"

#include <QException>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

// An exception that can travel through a QFuture. Qt stores a clone and rethrows it with raise(),
// so both are overridden with the concrete type; otherwise the copy would be cut down to
// QException and the text of what() lost.
class ScanFailed : public QException {
public:
    const char* what() const noexcept override { return "disk went away"; }
    void raise() const override { throw *this; }
    // Qt takes ownership of the copy, which lets the temporary passed to setException go away at
    // once.
    ScanFailed* clone() const override { return new ScanFailed(*this); }
};

// A home with safe caches (one of them in use), logs, and installers that need review.
class JunkCleanerScreenModelTest : public ::testing::Test {
protected:
    // Runs before each test, so each one may delete files freely. Sizes differ widely, and editor
    // alone is written with an age of 0, which keeps it out of the preselection.
    void SetUp() override
    {
        h.file(QStringLiteral(".cache/oldapp/data.bin"), 8000);
        h.file(QStringLiteral(".cache/vim/undo.dat"), 100);
        h.file(QStringLiteral(".cache/editor/swap.tmp"), 100, 0); // modified now
        h.file(QStringLiteral(".local/state/app/app.log"), 300);
        h.file(QStringLiteral("Downloads/ubuntu.iso"), 3000);
        // Serves as the picked folder in the scope test, where only items below Projects may
        // appear.
        h.file(QStringLiteral("Projects/build/tmp.log"), 50);
        env = h.environment();
        // The lambda reads env through this whenever the service asks, so env has to be filled
        // first and the fixture has to outlive the service's use of it.
        service = std::make_shared<JunkCleanerService>([this] { return env; });
    }

    std::unique_ptr<JunkCleanerScreenModel> makeModel()
    {
        return std::make_unique<JunkCleanerScreenModel>(JunkCleanerJobs::forService(service));
    }

    // True once neither scan nor cleaning is running. Callers assert it, because the reads that
    // follow need a finished result.
    static bool waitIdle(JunkCleanerScreenModel& model)
    {
        return RealWait::until([&] { return !model.isBusy(); });
    }

    // Returns the id of the first item whose path ends with suffix, or an empty string, which the
    // tests read as "not listed". It dereferences scanResult, so a scan must have completed. Cache
    // entries are matched by folder (oldapp, editor), logs and installers by file name.
    static QString id(const JunkCleanerScreenModel& model, const QString& suffix)
    {
        for (const JunkGroup& group : model.state().scanResult->groups)
            for (const JunkItem& item : group.items)
                if (item.id.endsWith(suffix))
                    return item.id;
        return {};
    }

    JunkFixtureHome h;
    JunkEnvironment env;
    std::shared_ptr<JunkCleanerService> service;
};

TEST_F(JunkCleanerScreenModelTest, FirstAppearanceScansOnceAndPreselectsOnlyOldSafeItems)
{
    auto model = makeModel();
    QList<double> fractions;
    QObject::connect(model.get(), &JunkCleanerScreenModel::stateChanged, [&] {
        // Zero is left out: it is the starting value of a scan, not progress.
        if (model->state().isScanning && model->state().scanProgress > 0)
            fractions.append(model->state().scanProgress);
    });
    model->appear();
    EXPECT_TRUE(model->state().isScanning);
    model->appear(); // shown again while scanning: no second scan
    ASSERT_TRUE(waitIdle(*model));
    ASSERT_TRUE(model->state().scanResult);
    EXPECT_FALSE(model->state().errorMessage);
    // An empty list counts as sorted, so the order check proves something only if progress was
    // reported at all.
    EXPECT_FALSE(fractions.isEmpty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));

    const QString old = id(*model, QStringLiteral("oldapp"));
    const QString fresh = id(*model, QStringLiteral("editor"));
    const QString iso = id(*model, QStringLiteral("ubuntu.iso"));
    ASSERT_FALSE(old.isEmpty());
    ASSERT_FALSE(fresh.isEmpty()) << "a file in use is still listed";
    ASSERT_FALSE(iso.isEmpty());
    // Three outcomes of one rule: old and safe is selected, safe but just modified is only listed,
    // and an installer is left for the user to decide.
    EXPECT_TRUE(model->state().selectedItemIDs.contains(old));
    EXPECT_FALSE(model->state().selectedItemIDs.contains(fresh));
    EXPECT_FALSE(model->state().selectedItemIDs.contains(iso)) << "review-needed groups are never preselected";
    EXPECT_TRUE(model->state().expandedGroupIDs.isEmpty());

    // The generation is compared because a repeated scan of the same files would otherwise look
    // identical.
    const int generation = model->state().resultGeneration;
    model->appear(); // a result exists: nothing
    EXPECT_FALSE(model->state().isScanning);
    EXPECT_EQ(model->state().resultGeneration, generation);
}

TEST_F(JunkCleanerScreenModelTest, SelectionGroupsAndExpansion)
{
    auto model = makeModel();
    model->startScan();
    ASSERT_TRUE(waitIdle(*model));
    // A copy, not a reference: caches points into it and has to stay valid while the model moves
    // on to later scans.
    const JunkScanResult result = *model->state().scanResult;
    const JunkGroup* caches = nullptr;
    for (const JunkGroup& group : result.groups)
        if (group.category == JunkCategoryType::appCaches)
            caches = &group;
    ASSERT_TRUE(caches);
    // oldapp, vim and editor. The fresh editor entry is what makes the group start out partly
    // selected.
    ASSERT_GE(caches->items.size(), 3);

    // Partly selected (the fresh item is not): one press selects all, the next none.
    model->toggleGroupSelection(caches->id());
    for (const JunkItem& item : caches->items)
        EXPECT_TRUE(model->state().selectedItemIDs.contains(item.id));
    model->toggleGroupSelection(caches->id());
    for (const JunkItem& item : caches->items)
        EXPECT_FALSE(model->state().selectedItemIDs.contains(item.id));
    EXPECT_FALSE(model->state().selectedItemIDs.isEmpty()) << "other groups keep their selection";

    model->selectAll();
    // The selection holds ids, so equal numbers also mean that no two items share one.
    EXPECT_EQ(model->state().selectedItemIDs.size(), result.totalItemsCount);
    EXPECT_EQ(model->selectedBytes(), result.totalBytes);
    EXPECT_EQ(model->selectedPaths().size(), result.totalItemsCount);
    model->selectNone();
    EXPECT_EQ(model->selectedBytes(), 0);
    model->toggleItem(QStringLiteral("/not/in/result"));
    EXPECT_EQ(model->selectedBytes(), 0) << "ids the result lacks add nothing";
    model->selectRecommendedSafe();
    EXPECT_EQ(model->state().selectedItemIDs, result.recommendedSelection());

    // Opening one group of several does not count as all expanded, so the next toggleExpandAll
    // opens the rest, and only the one after that closes them.
    model->toggleExpanded(caches->id());
    EXPECT_FALSE(model->allGroupsExpanded());
    model->toggleExpandAll();
    EXPECT_TRUE(model->allGroupsExpanded());
    model->toggleExpandAll();
    EXPECT_TRUE(model->state().expandedGroupIDs.isEmpty());

    // A rescan replaces a hand-made selection and closes every group.
    model->selectAll();
    model->toggleExpandAll();
    model->startScan();
    // Checked before the wait: groups close as the scan starts, while the selection is replaced
    // when the result arrives.
    EXPECT_TRUE(model->state().expandedGroupIDs.isEmpty());
    ASSERT_TRUE(waitIdle(*model));
    EXPECT_EQ(model->state().selectedItemIDs, model->state().scanResult->recommendedSelection());
}

TEST_F(JunkCleanerScreenModelTest, ScopeSwitchToPickedFolderAndBack)
{
    auto model = makeModel();
    model->startScan();
    ASSERT_TRUE(waitIdle(*model));
    // Kept to show at the end that returning to the whole home finds as many items as before.
    const int homeItems = model->state().scanResult->totalItemsCount;

    model->handlePickedFolders({});
    EXPECT_FALSE(model->state().customFolder) << "a cancelled pick changes nothing";
    EXPECT_FALSE(model->state().isScanning);

    const QString projects = h.path(QStringLiteral("Projects"));
    // Of several picked folders only the first is used.
    model->handlePickedFolders({projects, h.path(QStringLiteral("Downloads"))});
    EXPECT_EQ(model->state().customFolder, projects);
    EXPECT_TRUE(model->state().isScanning);
    // The saved bookmark is the canonical path with symbolic links resolved, whereas customFolder
    // keeps the path as it was picked.
    EXPECT_EQ(JunkCleanerService::loadSavedBookmark(), QFileInfo(projects).canonicalFilePath());
    ASSERT_TRUE(waitIdle(*model));
    for (const JunkGroup& group : model->state().scanResult->groups)
        for (const JunkItem& item : group.items)
            EXPECT_TRUE(item.id.startsWith(projects)) << item.id.toStdString();

    // A picker error only sets the message; the chosen folder stays and no scan begins.
    model->handlePickerError(QStringLiteral("not allowed"));
    EXPECT_EQ(model->state().errorMessage, QStringLiteral("not allowed"));
    EXPECT_EQ(model->state().customFolder, projects);

    // Does three things at once: drops the custom folder, clears the error and starts a scan.
    model->chooseWholeHome();
    EXPECT_FALSE(model->state().customFolder);
    EXPECT_FALSE(model->state().errorMessage) << "a new scan clears the error";
    ASSERT_TRUE(waitIdle(*model));
    EXPECT_EQ(model->state().scanResult->totalItemsCount, homeItems);
}

TEST_F(JunkCleanerScreenModelTest, PickingAFolderOutsideTheAllowedRootsAllowsIt)
{
    // The allowed roots are static and shared by the whole test process, so they are put back at
    // the end; otherwise later tests would inherit the temporary folder.
    const QStringList before = RemovalGuard::allowedRoots();
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    auto model = makeModel();
    model->handlePickedFolders({outside.path()});
    ASSERT_TRUE(waitIdle(*model));
    // The pick itself widened the allowed roots; the test never adds the folder by hand.
    EXPECT_TRUE(RemovalGuard::allowsInside(outside.path()));
    RemovalGuard::setAllowedRoots(before);
}

TEST_F(JunkCleanerScreenModelTest, ConfirmedCleaningReportsProgressFreesBytesAndRescans)
{
    auto model = makeModel();
    model->startScan();
    ASSERT_TRUE(waitIdle(*model));
    model->selectNone();
    model->requestClean();
    EXPECT_FALSE(model->state().showConfirmClean) << "nothing selected: no confirmation";

    const QString old = id(*model, QStringLiteral("oldapp"));
    const QString log = id(*model, QStringLiteral("app.log"));
    model->toggleItem(old);
    model->toggleItem(log);
    // Read now, because the rescan after cleaning replaces the selection these bytes are summed
    // from.
    const qint64 bytes = model->selectedBytes();
    model->requestClean();
    ASSERT_TRUE(model->state().showConfirmClean);
    EXPECT_EQ(model->selectedPaths(), (QStringList{old, log}));
    EXPECT_TRUE(QFileInfo::exists(old)) << "nothing goes before the confirmation";
    model->cancelClean();
    EXPECT_FALSE(model->state().showConfirmClean);
    EXPECT_TRUE(QFileInfo::exists(old));

    QList<int> indices;
    bool sawRescanWithMessage = false;
    // Records intermediate states that are gone by the time the model is idle: the item counter
    // during cleaning, and a rescan that runs while the message is already set.
    QObject::connect(model.get(), &JunkCleanerScreenModel::stateChanged, [&] {
        const auto& s = model->state();
        if (s.isCleaning)
            indices.append(s.cleanCurrentIndex);
        if (s.isScanning && s.feedbackMessage)
            sawRescanWithMessage = true;
    });
    // No new selection is needed: cancelClean closed the confirmation but left the two items
    // selected.
    model->requestClean();
    model->confirmClean();
    // The state switches inside confirmClean itself, so the total is 2 and the index 0 before any
    // item is processed.
    EXPECT_TRUE(model->state().isCleaning);
    EXPECT_EQ(model->state().cleanTotalCount, 2);
    EXPECT_EQ(model->state().cleanCurrentIndex, 0);
    // Ends only after the rescan too, which is why the list can be checked below for the missing
    // entry.
    ASSERT_TRUE(waitIdle(*model));

    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_FALSE(QFileInfo::exists(log));
    // The index counts items from 1, so two items pass through 1 and 2 after the initial 0.
    EXPECT_TRUE(indices.contains(1));
    EXPECT_TRUE(indices.contains(2));
    EXPECT_TRUE(sawRescanWithMessage) << "the message stays through the rescan";
    ASSERT_TRUE(model->state().feedbackMessage);
    // Built from the same localized format as the model's text, so the check holds in whatever
    // language is active.
    EXPECT_EQ(*model->state().feedbackMessage,
              AppLocalization::format(QStringLiteral("junk.clean.result.success.format"),
                                      {2, ByteCountFormatter::fileString(bytes)}));
    EXPECT_TRUE(id(*model, QStringLiteral("oldapp")).isEmpty()) << "the rescan no longer lists it";
    model->dismissFeedback();
    EXPECT_FALSE(model->state().feedbackMessage);
}

TEST_F(JunkCleanerScreenModelTest, ItemsThatCannotGoAreCountedInThePartialMessage)
{
    auto model = makeModel();
    model->startScan();
    ASSERT_TRUE(waitIdle(*model));
    const QString old = id(*model, QStringLiteral("oldapp"));
    const QString undo = id(*model, QStringLiteral(".cache/vim"));
    model->selectNone();
    model->toggleItem(old);
    // Taken while oldapp alone is selected. The vim entry will not be removed by the cleaning, so
    // its bytes must not appear as freed.
    const qint64 oldBytes = model->selectedBytes(); // as measured by the scan
    model->toggleItem(undo);
    ASSERT_FALSE(undo.isEmpty());
    // Done behind the model's back: its result still lists the folder, so the cleaning meets a
    // path that no longer exists.
    QDir(undo).removeRecursively(); // gone since the scan
    model->requestClean();
    model->confirmClean();
    ASSERT_TRUE(waitIdle(*model));
    ASSERT_TRUE(model->state().feedbackMessage);
    // English counts one item in the singular; the item that stayed is named with its reason.
    EXPECT_EQ(*model->state().feedbackMessage, QStringLiteral("Cleaned 1 item and freed %1; 1 could not be removed.")
                                                   .arg(ByteCountFormatter::fileString(oldBytes)));
    EXPECT_EQ(model->state().lastFailures, QStringList{undo + QStringLiteral(" — no longer there")});
    // An item that could not be removed belongs in the partial message and lastFailures;
    // errorMessage stays empty because the job itself completed.
    EXPECT_FALSE(model->state().errorMessage);
    EXPECT_TRUE(model->state().selectedItemIDs == model->state().scanResult->recommendedSelection());
}

TEST_F(JunkCleanerScreenModelTest, WhatWentToTheTrashIsToldApartFromTheSpaceFreed)
{
    auto model = makeModel();
    model->startScan();
    ASSERT_TRUE(waitIdle(*model));
    const QString old = id(*model, QStringLiteral("oldapp"));
    const QString iso = id(*model, QStringLiteral("ubuntu.iso"));
    ASSERT_FALSE(iso.isEmpty());
    model->selectNone();
    model->toggleItem(old);
    model->toggleItem(iso);
    // The model reports the space taken on disk, not the file length of 3000. st_blocks counts
    // units of 512 bytes whatever the file system's block size, so 8 blocks are 4096 bytes. It has
    // to be read before the cleaning moves the file.
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(iso).constData(), &info), 0);
    const qint64 isoBytes = qint64(info.st_blocks) * 512;
    model->requestClean();
    model->confirmClean();
    ASSERT_TRUE(waitIdle(*model));
    ASSERT_TRUE(model->state().feedbackMessage);
    const QString message = *model->state().feedbackMessage;
    // The installer went to the Trash: it is told apart, not counted as freed.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cleaned 2 items and freed "))) << message.toStdString();
    // The trashed amount forms a sentence of its own at the end, with the installer's size only;
    // the freed amount before it is checked just by its opening words.
    EXPECT_TRUE(message.endsWith(QStringLiteral(" ")
                                 + AppLocalization::format(QStringLiteral("junk.clean.result.trashed.format"),
                                                           {ByteCountFormatter::fileString(isoBytes)})))
        << message.toStdString();
    // The installer still exists, moved into the home's Trash folder, which is why its bytes
    // cannot count as freed.
    EXPECT_TRUE(QFileInfo::exists(h.path(QStringLiteral(".local/share/Trash/files/ubuntu.iso"))));
}

// Jobs that the test finishes by hand, to reach the failure paths and the in-between states.
struct ManualJobs {
    // Null until the first scan starts and replaced by each further one, so it refers to the
    // latest scan; results and exceptions always go to that one.
    std::shared_ptr<QPromise<JunkScanResult>> scan;
    std::shared_ptr<QPromise<JunkCleanResult>> clean;
    // The model's own progress callback, kept so that a test can report progress whenever it
    // likes, even after the model is gone.
    JunkCleanerService::ScanProgress scanProgress;
    // Lets a test prove that no extra scan took place, which the state alone would not show.
    int scans = 0;

    // The returned functions capture this, so the struct has to outlive any model that may still
    // call them.
    JunkCleanerJobs jobs()
    {
        JunkCleanerJobs j;
        j.scan = [this](const std::optional<QString>&, JunkCleanerService::ScanProgress progress) {
            ++scans;
            scanProgress = std::move(progress);
            scan = std::make_shared<QPromise<JunkScanResult>>();
            // Marks the future as running. It stays unfinished until the test calls finish(), and
            // that holds the model in its scanning state.
            scan->start();
            return scan->future();
        };
        j.clean = [this](const QList<JunkItem>&, bool, JunkCleanerService::CleanProgress) {
            clean = std::make_shared<QPromise<JunkCleanResult>>();
            clean->start();
            return clean->future();
        };
        return j;
    }
};

// The smallest useful result: one item of 10 bytes in the safe level, which the model preselects,
// so a finished scan leaves exactly one selected id.
JunkScanResult oneSafeGroup()
{
    JunkGroup group;
    group.items.append(JunkItem(QStringLiteral("/x/a"), QStringLiteral("a"), 10, JunkCategoryType::appCaches,
                                JunkSafetyLevel::safeToClean, std::nullopt, false));
    return JunkScanResult({group});
}

TEST(JunkCleanerScreenModelFlows, FailuresKeepTheEarlierResultAndSelection)
{
    ManualJobs manual;
    JunkCleanerScreenModel model(manual.jobs());
    model.startScan();
    // The test plays the part of the job here. The new state is awaited, not read directly, since
    // the model need not apply it within this call.
    manual.scanProgress(0.5, QStringLiteral("caches"));
    // 0.5 has an exact binary form, so comparing with == is reliable.
    ASSERT_TRUE(RealWait::until([&] { return model.state().scanProgress == 0.5; }));
    EXPECT_EQ(model.state().scanStatus, QStringLiteral("caches"));
    manual.scan->addResult(oneSafeGroup());
    manual.scan->finish();
    ASSERT_TRUE(RealWait::until([&] { return !model.isBusy(); }));
    EXPECT_EQ(model.state().selectedItemIDs.size(), 1);

    model.toggleExpandAll();
    model.startScan();
    // startScan has just put a new promise into manual.scan, so the exception hits the second scan
    // and the first result is already with the model.
    manual.scan->setException(ScanFailed());
    manual.scan->finish();
    ASSERT_TRUE(RealWait::until([&] { return !model.isBusy(); }));
    EXPECT_EQ(model.state().errorMessage, QStringLiteral("disk went away"));
    // A failed scan sets the error but leaves result and selection alone. The groups are closed
    // all the same, because that happens when a scan starts.
    ASSERT_TRUE(model.state().scanResult);
    EXPECT_EQ(model.state().selectedItemIDs.size(), 1);
    EXPECT_TRUE(model.state().expandedGroupIDs.isEmpty());

    model.requestClean();
    model.confirmClean();
    // Read right after confirmClean, while the job is still open: the old error goes when cleaning
    // begins, not when it ends.
    EXPECT_FALSE(model.state().errorMessage) << "a cleaning clears old messages";
    manual.clean->setException(ScanFailed());
    manual.clean->finish();
    ASSERT_TRUE(RealWait::until([&] { return !model.isBusy(); }));
    EXPECT_EQ(model.state().errorMessage, QStringLiteral("disk went away"));
    EXPECT_EQ(model.state().selectedItemIDs.size(), 1) << "selection kept for another try";
    // The two explicit startScan calls account for both. Only a cleaning that completes is
    // followed by a rescan.
    EXPECT_EQ(manual.scans, 2) << "no rescan after a failed cleaning";
    model.dismissError();
    EXPECT_FALSE(model.state().errorMessage);
}

TEST(JunkCleanerScreenModelFlows, SelectionOutsideTheResultCleansNothing)
{
    ManualJobs manual;
    JunkCleanerJobs jobs = manual.jobs();
    bool cleaned = false;
    // Replaces the manual job with one that finishes at once and leaves a trace, so even a
    // cleaning too short to observe would be noticed.
    jobs.clean = [&](const QList<JunkItem>&, bool, JunkCleanerService::CleanProgress) {
        cleaned = true;
        return QtFuture::makeReadyFuture(JunkCleanResult());
    };
    JunkCleanerScreenModel model(jobs);
    model.startScan();
    manual.scan->addResult(oneSafeGroup());
    manual.scan->finish();
    ASSERT_TRUE(RealWait::until([&] { return !model.isBusy(); }));
    model.selectNone();
    // The id is selected but matches no item in the result, so there is nothing to hand to a
    // cleaning job.
    model.toggleItem(QStringLiteral("/elsewhere"));
    model.requestClean();
    model.confirmClean();
    // No wait is needed: the model never became busy, and neither the job nor a message came
    // about.
    EXPECT_FALSE(model.isBusy());
    EXPECT_FALSE(cleaned);
    EXPECT_FALSE(model.state().feedbackMessage);
}

// Covers a window closed during a scan: the promise and the progress callback live on in manual
// and are used after the model is destroyed.
TEST(JunkCleanerScreenModelFlows, AJobThatOutlivesTheModelWritesNowhere)
{
    ManualJobs manual;
    auto model = std::make_unique<JunkCleanerScreenModel>(manual.jobs());
    model->startScan();
    // Must come before the progress call and the result, so that both arrive with no model left to
    // receive them.
    model.reset();
    manual.scanProgress(0.3, QStringLiteral("late"));
    manual.scan->addResult(oneSafeGroup());
    manual.scan->finish();
    // Delivers whatever the late calls queued, since a stray access to the model would happen only
    // then.
    QCoreApplication::processEvents();
    // processEvents() does not handle deferred deletions, so these are sent explicitly before the
    // test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // There is no state left to compare; getting here without a crash is the result.
    SUCCEED();
}

} // namespace
