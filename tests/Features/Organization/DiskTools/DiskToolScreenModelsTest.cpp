/*
 * Checks the duplicate finder and large file screen models through their public state. Most tests
 * build the model on hand-driven jobs, pick a folder, finish the recorded promise and wait until
 * the model's busy flag falls, since results come back from a worker. The rest use a
 * default-constructed model on files laid out in a temporary folder, which runs the real scan and
 * trash. Selection, filters and stopping are checked straight after the call, without a wait. The
 * manual jobs are declared before the model so that they are destroyed after it.
 */
#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/SettingsStore.h"
#include "DiskFixture.h"
#include "DiskToolManualJobs.h"
#include "Features/Organization/DiskTools/DiskDuplicateFinderScreenModel.h"
#include "Features/Organization/DiskTools/LargeFileDiscoveryScreenModel.h"
#include "Shared/ByteCountFormatter.h"
#include "Support/RealWait.h"

#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <cerrno>
#include <unistd.h>

// Each strategy leaves one file per group unselected, and the expected sets list the others. The
// first group exercises ties in date and path length, the second gives a different survivor for
// oldest and newest.
TEST(DiskDuplicateFinderScreenModelTest, StrategiesKeepOneCopyAndBreakTiesByGroupOrder)
{
    ManualDuplicateJobs manual;
    DiskDuplicateFinderScreenModel model(manual.jobs());
    DiskFixture fixture;
    model.selectFolder(fixture.root());
    QList<DuplicateGroup> groups = tiedGroups();
    // Equal path lengths: the first wins; "é" counts as one character.
    groups << duplicateGroup(QStringLiteral("h2"),
                             {duplicateFile(QStringLiteral("/r/xé"), 2), duplicateFile(QStringLiteral("/r/yy"), 1),
                              duplicateFile(QStringLiteral("/r/zzz"), 3)});
    // The fixture folder is empty and just gives the model a real folder to pick; the groups come
    // from here, which is why their /r paths need not exist.
    manual.finishScan(0, groups);
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
    // Nothing was selected by hand: the finished scan applies keep-oldest itself. It spares A (day
    // 1) and yy (day 1).
    EXPECT_EQ(model.state().selectedFileIDs, duplicateIds({"/r/B", "/r/C", "/r/xé", "/r/zzz"}))
        << "keep oldest after the scan";
    model.selectKeepNewest();
    // B and C tie on day 5, so B is spared as the earlier in the group; in the second group zzz
    // wins with day 3.
    EXPECT_EQ(model.state().selectedFileIDs, duplicateIds({"/r/A", "/r/C", "/r/xé", "/r/yy"}));
    model.selectKeepShortestPath();
    // A, B and C are equally long, so A stays. In the second group xé and yy both have 5
    // characters and xé comes first; counted in UTF-8 bytes xé would have 6 and yy would be spared
    // instead.
    EXPECT_EQ(model.state().selectedFileIDs, duplicateIds({"/r/B", "/r/C", "/r/yy", "/r/zzz"}));
    EXPECT_EQ(DiskDuplicateFinderScreenModel::oldestId(groups.first()), QStringLiteral("/r/A"));
    EXPECT_EQ(DiskDuplicateFinderScreenModel::newestId(groups.first()), QStringLiteral("/r/B"));
    // Four selected files of the default 100 bytes each.
    EXPECT_EQ(model.selectedBytes(), 400);
    model.clearSelection();
    EXPECT_TRUE(model.state().selectedFileIDs.isEmpty());
}

// Guards the rule that a group keeps at least one unselected file. After the scan A is the sole
// unselected copy, so selecting it must change nothing but the error message.
TEST(DiskDuplicateFinderScreenModelTest, RefusesToSelectTheLastCopyOfAGroup)
{
    ManualDuplicateJobs manual;
    DiskDuplicateFinderScreenModel model(manual.jobs());
    DiskFixture fixture;
    model.selectFolder(fixture.root());
    manual.finishScan(0, tiedGroups());
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
    model.toggleSelection(QStringLiteral("/r/A"), QStringLiteral("h1"));
    EXPECT_EQ(model.state().selectedFileIDs, duplicateIds({"/r/B", "/r/C"}));
    ASSERT_TRUE(model.state().errorMessage);
    EXPECT_EQ(*model.state().errorMessage, AppLocalization::string(QStringLiteral("duplicate.protect-hint")));
    // Order matters: releasing B first leaves a survivor, so the same toggle of A that was refused
    // above now goes through.
    model.toggleSelection(QStringLiteral("/r/B"), QStringLiteral("h1"));
    model.toggleSelection(QStringLiteral("/r/A"), QStringLiteral("h1"));
    EXPECT_EQ(model.state().selectedFileIDs, duplicateIds({"/r/A", "/r/C"}));
}

// Two picks in a row leave two scans open at once. The older one is cancelled but still reports
// and finishes, as a worker may do before it notices the token, and none of that may reach the
// state.
TEST(DiskDuplicateFinderScreenModelTest, ANewerPickDropsTheOlderScansReportsAndResult)
{
    ManualDuplicateJobs manual;
    DiskDuplicateFinderScreenModel model(manual.jobs());
    DiskFixture fixture;
    QDir().mkpath(fixture.path(QStringLiteral("Downloads")));
    QDir().mkpath(fixture.path(QStringLiteral("Documents")));
    model.selectFolder(fixture.path(QStringLiteral("Downloads")));
    model.selectFolder(fixture.path(QStringLiteral("Documents")));
    ASSERT_EQ(manual.scans.size(), 2);
    EXPECT_TRUE(manual.cancels.first().isCancelled()) << "the first scan was told to stop";
    EXPECT_FALSE(manual.cancels.last().isCancelled());
    // The old scan reports first and with the higher fraction, so a model that took the larger
    // value or skipped the check on the scan would go wrong here.
    manual.progress.first()(0.9, QStringLiteral("old"));
    manual.progress.last()(0.3, QStringLiteral("new"));
    ASSERT_TRUE(RealWait::until([&] { return model.state().scanStatus == QLatin1String("new"); }));
    manual.finishScan(1, tiedGroups());
    // The old scan ends last and with no groups; if its result were accepted, the one group found
    // by the newer scan would vanish.
    manual.finishScan(0, {});
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
    // Runs the event loop a little longer, so that a late result still queued for the model is
    // delivered before the checks below.
    QTest::qWait(20);
    EXPECT_EQ(model.state().duplicateGroups.size(), 1);
    EXPECT_EQ(*model.state().targetFolder, fixture.path(QStringLiteral("Documents")));
}

// A run that moves one file of two: the report says B moved and C was refused, and the model has
// to treat them differently in its groups, selection and messages.
TEST(DiskDuplicateFinderScreenModelTest, TrashResultCountsWhatMovedAndKeepsWhatStayed)
{
    ManualDuplicateJobs manual;
    DiskDuplicateFinderScreenModel model(manual.jobs());
    DiskFixture fixture;
    model.selectFolder(fixture.root());
    manual.finishScan(0, tiedGroups());
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
    model.trashSelectedFiles();
    EXPECT_TRUE(model.state().isTrashing);
    // The job receives the selection made by keep-oldest, so A, the copy to keep, is not among the
    // files to trash.
    EXPECT_EQ(manual.trashedSelection, duplicateIds({"/r/B", "/r/C"}));
    DiskDuplicateFinderService::TrashReport report;
    report.movedCount = 1;
    report.movedBytes = 100;
    // The model goes by these ids when it drops files from the groups; the counts above feed the
    // success message.
    report.movedIds = {QStringLiteral("/r/B")};
    report.failed = {{QStringLiteral("/r/C"), QStringLiteral("C"), QStringLiteral("refused")}};
    manual.trash->addResult(report);
    manual.trash->finish();
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isTrashing; }));
    EXPECT_EQ(model.state().feedbackMessage, AppLocalization::format(QStringLiteral("duplicate.success.one"),
                                                                     {1, ByteCountFormatter::fileString(100)}));
    ASSERT_TRUE(model.state().errorMessage);
    EXPECT_TRUE(model.state().errorMessage->endsWith(AppLocalization::format(
        QStringLiteral("duplicate.stayed-item.format"), {QStringLiteral("C"), QStringLiteral("refused")})))
        << "each file that stayed is named with its reason";
    ASSERT_EQ(model.state().duplicateGroups.size(), 1);
    // A and C remain, which is still a duplicate group; it would go once a single file was left,
    // as the real trash run further down shows.
    EXPECT_EQ(model.state().duplicateGroups.first().files.size(), 2);
    // C stays selected so that the user can try again without picking it anew, while B leaves the
    // selection along with its file.
    EXPECT_EQ(model.state().selectedFileIDs, duplicateIds({"/r/C"}));
}

// A trash run belongs to the scan whose groups it was started from. Here a second scan replaces
// those groups while the run is still open.
TEST(DiskDuplicateFinderScreenModelTest, ATrashRunEndingLateLeavesANewerScanAlone)
{
    ManualDuplicateJobs manual;
    DiskDuplicateFinderScreenModel model(manual.jobs());
    DiskFixture fixture;
    model.selectFolder(fixture.root());
    manual.finishScan(0, tiedGroups());
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
    model.trashSelectedFiles();
    // The folder is the same one on purpose: the ids in both scans match, so a comparison of paths
    // or ids could not tell the old run from the new groups.
    model.selectFolder(fixture.root());
    manual.finishScan(1, tiedGroups());
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
    DiskDuplicateFinderService::TrashReport report;
    report.movedCount = 2;
    report.movedIds = {QStringLiteral("/r/B"), QStringLiteral("/r/C")};
    manual.trash->addResult(report);
    manual.trash->finish();
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isTrashing; }));
    // Applying the late report would remove B and C, leave A alone and dissolve the group; instead
    // its three files are untouched. The run still has to clear isTrashing.
    EXPECT_EQ(model.state().duplicateGroups.size(), 1);
    EXPECT_EQ(model.state().duplicateGroups.first().files.size(), 3);
}

// Runs the model's own jobs from the disk to the Trash. Both copies have the same content, and the
// one in a is two days older, so keep-oldest selects the one in b.
TEST(DiskDuplicateFinderScreenModelTest, ScansARealFolderAndTrashesItsSurplusCopies)
{
    DiskFixture fixture;
    fixture.write("a/photo.jpg", QByteArray(5000, 'p'), 3);
    fixture.write("b/photo.jpg", QByteArray(5000, 'p'), 1);
    DiskDuplicateFinderScreenModel model;
    model.selectFolder(fixture.root());
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
    ASSERT_EQ(model.state().duplicateGroups.size(), 1);
    EXPECT_EQ(model.state().selectedFileIDs, QSet<QString>{fixture.path(QStringLiteral("b/photo.jpg"))});
    model.trashSelectedFiles();
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isTrashing; }));
    EXPECT_FALSE(model.state().errorMessage) << model.state().errorMessage.value_or(QString()).toStdString();
    EXPECT_TRUE(fixture.exists("a/photo.jpg"));
    EXPECT_FALSE(fixture.exists("b/photo.jpg"));
    // The info record shows that the file was moved to the Trash under the data home and not just
    // deleted.
    EXPECT_TRUE(
        QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/info/photo.jpg.trashinfo")));
    // One copy is left, and a single file is no duplicate, so the group disappears.
    EXPECT_TRUE(model.state().duplicateGroups.isEmpty());
}

// A picked link to a folder is scanned (the walk below it follows no link), a copy with another
// hard link is not preselected nor counted as freed, and a failure says what went wrong.
TEST(DiskDuplicateFinderScreenModelTest, ScansAPickedLinkAndCountsOnlyBytesThatAreFreed)
{
    DiskFixture fixture;
    fixture.write("real/a", QByteArray(3000, 'l'), 3);
    fixture.write("real/b", QByteArray(3000, 'l'), 2);
    fixture.write("real/c", QByteArray(3000, 'l'), 1);
    ASSERT_EQ(::link(fixture.native("real/b").constData(), fixture.native("b-elsewhere").constData()), 0);
    ASSERT_EQ(::symlink(fixture.native("real").constData(), fixture.native("picked").constData()), 0);
    DiskDuplicateFinderScreenModel model;
    model.selectFolder(fixture.path(QStringLiteral("picked")));
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
    EXPECT_FALSE(model.state().errorMessage) << model.state().errorMessage.value_or(QString()).toStdString();
    ASSERT_EQ(model.state().duplicateGroups.size(), 1);
    // Ids carry the resolved path and not the picked link, so the expected ids are built from the
    // canonical folder.
    const QString real = QDir(fixture.path(QStringLiteral("real"))).canonicalPath();
    EXPECT_EQ(model.state().selectedFileIDs, QSet<QString>{real + QStringLiteral("/c")}) << "b has another link";
    // Selecting b by hand is allowed, since a is still unselected; the other link affects the
    // preselection and the byte count, not the right to choose.
    model.toggleSelection(real + QStringLiteral("/b"), model.state().duplicateGroups.first().id());
    EXPECT_EQ(model.state().selectedFileIDs.size(), 2);
    // Two files are selected but c alone counts: the data of b lives on through b-elsewhere, so it
    // adds 0 to the 3000.
    EXPECT_EQ(model.selectedBytes(), 3000) << "trashing b frees nothing";

    // A folder that does not exist ends the scan with an error. The expected text nests the
    // system's reason for ENOENT in the folder message, and that in the general scan error.
    const QString missing = fixture.path(QStringLiteral("missing"));
    model.selectFolder(missing);
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
    ASSERT_TRUE(model.state().errorMessage);
    EXPECT_EQ(*model.state().errorMessage,
              AppLocalization::format(QStringLiteral("duplicate.error"),
                                      {AppLocalization::format(QStringLiteral("disk.folder-unreadable.format"),
                                                               {missing, FileSystemError::describe(ENOENT)})}));
}

// An unreadable subfolder is a notice beside the results and not an error that discards them.
TEST(DiskDuplicateFinderScreenModelTest, TellsHowManyFoldersCouldNotBeRead)
{
    ManualDuplicateJobs manual;
    DiskDuplicateFinderScreenModel model(manual.jobs());
    DiskFixture fixture;
    model.selectFolder(fixture.root());
    manual.finishScan(0, tiedGroups(), {QStringLiteral("/r/locked")});
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
    EXPECT_EQ(model.unreadableNotice(), AppLocalization::format(QStringLiteral("duplicate.unreadable-folders.one"),
                                                                {1, QStringLiteral("/r/locked")}));
    EXPECT_EQ(model.state().duplicateGroups.size(), 1) << "the scan went on";
    model.selectFolder(fixture.root());
    // Checked without a wait: the pick itself clears the notice, while the second scan is still
    // open.
    EXPECT_TRUE(model.unreadableNotice().isEmpty()) << "a new pick starts afresh";
}

// Sizes run from 10 MiB to 10 MiB plus 60 bytes, so neighbours differ by one byte and f60 has to
// come first. Sparse files make this cheap, and show that a file counts by its length and not by
// the blocks it occupies.
TEST(LargeFileDiscoveryScreenModelTest, RealScanHandsOverSixtyOneFilesLargestFirst)
{
    DiskFixture fixture;
    for (int i = 0; i < 61; ++i)
        fixture.sparse(QByteArray("f") + QByteArray::number(i), 10 * 1024 * 1024 + i);
    LargeFileDiscoveryScreenModel model;
    model.chooseFolder(fixture.root());
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
    EXPECT_EQ(model.state().scanProgress, 61);
    ASSERT_EQ(model.state().items.size(), 61);
    EXPECT_EQ(model.state().items.first().fileName(), QStringLiteral("f60"));
    EXPECT_FALSE(model.state().scanError);
}

// Stopping and replacing a scan differ: after a stop the late batch of that scan is still welcome,
// after a new pick it is not.
TEST(LargeFileDiscoveryScreenModelTest, StopKeepsTheLastBatchButAReplacedScanIsDropped)
{
    ManualLargeJobs manual;
    LargeFileDiscoveryScreenModel model(manual.jobs());
    DiskFixture fixture;
    model.chooseFolder(fixture.root());
    manual.batches.at(0)({largeItem(QStringLiteral("/a"), 50)}, 1);
    model.stopScan();
    // Falls at once, though the scan's promise is still open.
    EXPECT_FALSE(model.state().isScanning);
    // The walk notices the stop, hands over its partial batch and ends.
    manual.batches.at(0)({largeItem(QStringLiteral("/b"), 60)}, 2);
    manual.finishScan(0);
    // Batches add up: the second one brings just /b, and /a from the first is kept.
    ASSERT_TRUE(RealWait::until([&] { return model.state().items.size() == 2; }));
    // The number passed with a batch is a running total that replaces the former one; adding them
    // would give 3.
    EXPECT_EQ(model.state().scanProgress, 2);
    EXPECT_EQ(model.state().items.first().url, QStringLiteral("/b"));

    // These become scans 1 and 2, scan 0 being the stopped one. Scan 1 is replaced before it
    // delivers anything.
    model.chooseFolder(fixture.root());
    model.chooseFolder(fixture.root());
    ASSERT_EQ(manual.scans.size(), 3);
    manual.batches.at(1)({largeItem(QStringLiteral("/stale"), 70)}, 1);
    manual.finishScan(1);
    manual.batches.at(2)({largeItem(QStringLiteral("/fresh"), 80)}, 1);
    // There is no change to wait for when something must not happen, so the event loop runs for a
    // fixed time.
    QTest::qWait(30);
    EXPECT_TRUE(model.state().isScanning) << "the replaced scan's end does not end the newer one";
    ASSERT_EQ(model.state().items.size(), 1);
    EXPECT_EQ(model.state().items.first().url, QStringLiteral("/fresh"));
    manual.finishScan(2);
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
}

// Filters change what is shown, not what is selected. An archive is selected first and then hidden
// by the video filter to tell the two apart.
TEST(LargeFileDiscoveryScreenModelTest, SelectionOutlivesFiltersAndSelectShownAddsOnlyShown)
{
    ManualLargeJobs manual;
    LargeFileDiscoveryScreenModel model(manual.jobs());
    DiskFixture fixture;
    model.chooseFolder(fixture.root());
    manual.batches.at(0)({largeItem(QStringLiteral("/v"), 60 * 1024 * 1024, FileKind::video),
                          largeItem(QStringLiteral("/z"), 20 * 1024 * 1024, FileKind::archive),
                          largeItem(QStringLiteral("/w"), 30 * 1024 * 1024, FileKind::video)},
                         3);
    manual.finishScan(0);
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
    // Offers the kinds that occur among the files, led by the entry for all.
    EXPECT_EQ(model.presentKinds(), (QList<FileKind>{FileKind::all, FileKind::video, FileKind::archive}));
    model.toggleSelection(QStringLiteral("/z"));
    model.setKind(FileKind::video);
    // The hidden /z still counts with its 20 MiB.
    EXPECT_EQ(model.selectedBytes(), 20 * 1024 * 1024);
    model.selectDisplayed();
    // The shown videos /v and /w join the selection; /z is neither dropped nor needed on screen.
    EXPECT_EQ(model.state().selectedIDs, (QSet<QString>{"/z", "/v", "/w"}));
    model.setSizeTier(FileSizeTier::small);
    // The kind filter still applies, so the tier narrows the two videos of 60 and 30 MiB to one.
    EXPECT_EQ(model.displayed().size(), 1);
    model.deselectAll();
    // Clears hidden files too, not just the one shown under both filters.
    EXPECT_TRUE(model.state().selectedIDs.isEmpty());
}

// Deleting may take two steps: files the Trash refuses are put to the user for permanent removal,
// and the run lasts until that is answered. The loop plays the same first step with a yes and with
// a no.
TEST(LargeFileDiscoveryScreenModelTest, TrashRefusalAsksAgainAndFailuresStayListedAndSelected)
{
    for (const bool confirm : {true, false}) {
        ManualLargeJobs manual;
        LargeFileDiscoveryScreenModel model(manual.jobs());
        DiskFixture fixture;
        model.chooseFolder(fixture.root());
        manual.batches.at(0)({largeItem(QStringLiteral("/r/moved"), 40), largeItem(QStringLiteral("/r/refused"), 30),
                              largeItem(QStringLiteral("/r/changed"), 20)},
                             3);
        manual.finishScan(0);
        ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
        model.selectDisplayed();
        model.deleteSelected();
        LargeFileScanner::Removal first;
        first.removedCount = 1;
        first.removedUrls = {QStringLiteral("/r/moved")};
        // A refused file leads to the question; a failed one, like /r/changed below, is reported
        // and not offered for permanent removal.
        first.trashRefused = {{QStringLiteral("/r/refused"), QStringLiteral("refused"), QStringLiteral("no Trash")}};
        first.failed = {{QStringLiteral("/r/changed"), QStringLiteral("changed"), QStringLiteral("changed")}};
        finishRemoval(manual.trash, first);
        ASSERT_TRUE(RealWait::until([&] { return !model.state().pendingPermanent.isEmpty(); }));
        EXPECT_FALSE(model.state().showDeleteSuccessBanner) << "the run ends with the second answer";
        EXPECT_EQ(model.state().pendingPermanent.first().url, QStringLiteral("/r/refused"));
        if (confirm) {
            model.confirmPermanentDeletion();
            // The second job gets the refused file alone, neither the moved one nor the one that
            // failed.
            EXPECT_EQ(manual.removalFiles.size(), 1);
            LargeFileScanner::Removal second;
            second.removedCount = 1;
            second.removedUrls = {QStringLiteral("/r/refused")};
            finishRemoval(manual.removal, second);
        } else {
            // Declining starts no second job, so there is no promise to finish and the run can end
            // by itself.
            model.declinePermanentDeletion();
        }
        ASSERT_TRUE(RealWait::until([&] { return !model.state().isDeleting; }));
        // The count spans both steps: 1 moved to the Trash plus 1 removed for good, or just the 1
        // moved.
        EXPECT_EQ(model.state().lastDeletedCount, confirm ? 2 : 1);
        EXPECT_TRUE(model.state().showDeleteSuccessBanner);
        QSet<QString> left;
        for (const FileSpaceItem& item : model.state().items)
            left.insert(item.url);
        const QSet<QString> expected =
            confirm ? QSet<QString>{"/r/changed"} : QSet<QString>{"/r/changed", "/r/refused"};
        EXPECT_EQ(left, expected);
        // What is left in the list is also what stays selected, so the files can be tried again.
        EXPECT_EQ(model.state().selectedIDs, expected);
        ASSERT_TRUE(model.state().scanError);
        EXPECT_TRUE(model.state().scanError->contains(QStringLiteral("changed")));
        // The refused file shows up in the message after a no; after a yes it is gone and must not
        // be named as a failure.
        EXPECT_EQ(model.state().scanError->contains(QStringLiteral("refused")), !confirm);
    }
}

// The link is made beside the real folder and picked directly; the scan has to enter it and find
// the file below.
TEST(LargeFileDiscoveryScreenModelTest, ScansAPickedLinkToAFolder)
{
    DiskFixture fixture;
    fixture.sparse("real/big.iso", 11 * 1024 * 1024);
    ASSERT_EQ(::symlink(fixture.native("real").constData(), fixture.native("picked").constData()), 0);
    LargeFileDiscoveryScreenModel model;
    model.chooseFolder(fixture.path(QStringLiteral("picked")));
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
    EXPECT_FALSE(model.state().scanError) << model.state().scanError.value_or(QString()).toStdString();
    ASSERT_EQ(model.state().items.size(), 1);
    EXPECT_EQ(model.state().items.first().fileName(), QStringLiteral("big.iso"));
}

// The return value tells whether a scan began. A missing folder gives false and leaves the jobs
// uncalled; once it is created, the same call gives true and starts one.
TEST(LargeFileDiscoveryScreenModelTest, QuickTargetScansOnlyAnExistingFolder)
{
    ManualLargeJobs manual;
    LargeFileDiscoveryScreenModel model(manual.jobs());
    DiskFixture fixture;
    EXPECT_FALSE(model.chooseQuickTarget(fixture.path(QStringLiteral("Desktop"))));
    EXPECT_TRUE(manual.scans.isEmpty());
    QDir().mkpath(fixture.path(QStringLiteral("Desktop")));
    EXPECT_TRUE(model.chooseQuickTarget(fixture.path(QStringLiteral("Desktop"))));
    EXPECT_EQ(manual.scans.size(), 1);
    EXPECT_TRUE(model.state().isScanning);
}

TEST(LargeFileDiscoveryScreenModelTest, ManyFailuresNameThreeAndCountTheRest)
{
    // Joined with the language's own list separator.
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("zh-Hans"));
    // Five names exceed the limit of three, so the remaining 2 appear as a number; exactly three
    // names, as below, get no count.
    const QString text = DiskToolSupport::namedFiles({"a", "b", "c", "d", "e"});
    EXPECT_TRUE(text.startsWith(QStringLiteral("a\u3001b\u3001c")));
    EXPECT_TRUE(text.contains(QStringLiteral("2")));
    EXPECT_EQ(DiskToolSupport::namedFiles({"a", "b", "c"}), QStringLiteral("a\u3001b\u3001c"));
    // The language is a shared setting that outlives this test, so it is put back to English,
    // which the next checks need as well.
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("en"));
    // Names keep the order they were given in; they are not sorted.
    EXPECT_EQ(DiskToolSupport::namedFiles({"b.bin", "a.bin"}), QStringLiteral("b.bin, a.bin"));
    EXPECT_EQ(DiskToolSupport::namedFiles({"a", "b", "c", "d", "e"}), QStringLiteral("a, b, c and 2 more"));
}

TEST(LargeFileDiscoveryScreenModelTest, AFailedRemovalShowsTheReasonTheServiceGave)
{
    // The expected message below is literal English, so the test sets the language itself and does
    // not depend on which tests ran before.
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("en"));
    ManualLargeJobs manual;
    LargeFileDiscoveryScreenModel model(manual.jobs());
    DiskFixture fixture;
    model.chooseFolder(fixture.root());
    manual.batches.at(0)({largeItem(QStringLiteral("/r/a.bin"), 40), largeItem(QStringLiteral("/r/b.bin"), 30)}, 2);
    manual.finishScan(0);
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isScanning; }));
    model.selectDisplayed();
    model.deleteSelected();
    LargeFileScanner::Removal removal;
    // The failures are listed in the opposite order to the batch, and the message follows the
    // report's order. No file is marked as refused by the Trash, so the run ends without a
    // question.
    removal.failed = {
        {QStringLiteral("/r/b.bin"), QStringLiteral("b.bin"), QStringLiteral("it changed since the scan")},
        {QStringLiteral("/r/a.bin"), QStringLiteral("a.bin"), QStringLiteral("permission denied")}};
    finishRemoval(manual.trash, removal);
    ASSERT_TRUE(RealWait::until([&] { return !model.state().isDeleting; }));
    ASSERT_TRUE(model.state().scanError);
    EXPECT_EQ(*model.state().scanError,
              QStringLiteral("Could not remove: b.bin (it changed since the scan), a.bin (permission denied)"));
}
