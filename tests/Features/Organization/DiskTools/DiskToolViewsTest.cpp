/*
 * Drives the duplicate finder and the large file finder through their widgets, with jobs that the
 * test completes by hand. A click, a drop or a model call starts a job; the test then supplies its
 * result, finishes it, and waits for the model's state to change before it looks up widgets by
 * object name. Picker and confirmation dialogs are replaced by callbacks, and the confirmation one
 * records the question and answers yes. Order matters: a trash or removal job exists only once its
 * button was pressed and the question answered.
 */
#include "DiskFixture.h"
#include "DiskToolManualJobs.h"
#include "Features/Organization/DiskTools/DiskDuplicateFinderView.h"
#include "Features/Organization/DiskTools/LargeFileDiscoveryView.h"
#include "Features/Organization/JunkCleaner/JunkPressableArea.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One confirmation as the view worded it. Keeping them in a list lets a test check both how often
// the user was asked and what the text named.
struct AskedQuestion {
    QString title;
    QString message;
    QString action;
};

} // namespace

TEST(DiskDuplicateFinderViewTest, ShowsGroupsWithBadgesAndTrashesAfterConfirmation)
{
    ManualDuplicateJobs manual;
    // The test only borrows this pointer once the view has it, and never deletes it itself.
    auto* model = new DiskDuplicateFinderScreenModel(manual.jobs());
    QList<AskedQuestion> asked;
    // The picker returns an empty path because no click asks for a folder here; the folder is set
    // on the model directly.
    DiskDuplicateFinderView view(
        model, [](QWidget*) { return QString(); },
        [&asked](QWidget*, const QString& title, const QString& message, const QString& action) {
            asked << AskedQuestion{title, message, action};
            return true;
        });
    view.resize(760, 900);
    // isVisible() is true only when the ancestors are shown too, so without this call every
    // visibility check below would report false.
    view.show();
    auto* trash = view.findChild<PrimaryToolActionButton*>(QStringLiteral("duplicate-trash-button"));
    ASSERT_TRUE(trash);
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("duplicate-clean-card"))->isVisible());

    DiskFixture fixture;
    // The job stays open until finishScan, which is what makes the progress card observable in
    // between.
    model->selectFolder(fixture.root());
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("duplicate-progress-card"))->isVisible());
    QList<DuplicateGroup> groups = tiedGroups();
    // An ampersand marks a shortcut key in Qt button texts. The name has to reach accessibleName
    // unchanged, neither doubled nor swallowed.
    groups.first().files[0].name = QStringLiteral("Rock & Roll.mp3");
    manual.finishScan(0, groups);
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isScanning; }));
    EXPECT_TRUE(trash->isVisible());
    EXPECT_FALSE(trash->isActionDisabled());
    EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("duplicate-oldest-badge")));
    EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("duplicate-newest-badge")));
    const QList<JunkPressableArea*> checks =
        view.findChildren<JunkPressableArea*>(QStringLiteral("duplicate-file-check"));
    // Three files in all, one kept and two marked for the Trash. The size is asserted first
    // because at(0) and at(1) need those entries to exist.
    ASSERT_EQ(checks.size(), 3);
    EXPECT_EQ(checks.at(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(checks.at(1)->checkState(), Qt::Checked);
    EXPECT_EQ(checks.at(0)->accessibleName(), QStringLiteral("Rock & Roll.mp3"));
    saveScreenshot(&view, QStringLiteral("duplicate-finder-results"));

    // The last unselected copy cannot be marked: the hint shows, nothing changes.
    checks.at(0)->click();
    EXPECT_EQ(checks.at(0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("duplicate-error-card"))->isVisible());

    trash->click();
    // Exactly one question for the whole selection. Two of the three files are checked, so its
    // message has to contain a 2.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().message.contains(QStringLiteral("2")));
    // The job was started only because the callback answered true; the promise is needed for the
    // lines below.
    ASSERT_TRUE(manual.trash);
    DiskDuplicateFinderService::TrashReport report;
    report.movedCount = 2;
    report.movedBytes = 200;
    // The ids tell the model which files left. With two of three gone, a single copy remains,
    // which is no duplicate, so the trash button hides.
    report.movedIds = {QStringLiteral("/r/B"), QStringLiteral("/r/C")};
    manual.trash->addResult(report);
    manual.trash->finish();
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isTrashing; }));
    EXPECT_FALSE(trash->isVisible());
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("duplicate-success-card"))->isVisible());
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("duplicate-clean-card"))->isVisible());
    saveScreenshot(&view, QStringLiteral("duplicate-finder-trashed"));
}

TEST(DiskDuplicateFinderViewTest, OnlyADroppedFolderStartsAScan)
{
    ManualDuplicateJobs manual;
    auto* model = new DiskDuplicateFinderScreenModel(manual.jobs());
    // Both callbacks are empty: a drop brings its own path and a scan needs no confirmation.
    DiskDuplicateFinderView view(model, {}, {});
    DiskFixture fixture;
    fixture.write("plain.txt", "x");
    QDir().mkpath(fixture.path(QStringLiteral("folder")));
    QWidget* card = view.findChild<QWidget*>(QStringLiteral("duplicate-folder-card"));
    // sendEvent delivers before it returns, so the mime data may live on the stack; a posted event
    // would outlive it. The enter event goes first, as in a real drag.
    auto drop = [card](const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card, &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card, &event);
    };
    drop(fixture.path(QStringLiteral("plain.txt")));
    drop(fixture.path(QStringLiteral("missing")));
    // A plain file and a path that does not exist are both refused before any job is requested.
    EXPECT_TRUE(manual.scans.isEmpty());
    drop(fixture.path(QStringLiteral("folder")));
    EXPECT_EQ(manual.scans.size(), 1);
    EXPECT_EQ(model->state().targetFolder, fixture.path(QStringLiteral("folder")));
}

// Goes through scan, selection, filters and a deletion in two stages: the Trash refuses the file,
// so a second question comes before the permanent removal.
TEST(LargeFileDiscoveryViewTest, ListsFilteredFilesAndAsksAgainWhenTheTrashRefuses)
{
    ManualLargeJobs manual;
    auto* model = new LargeFileDiscoveryScreenModel(manual.jobs());
    QList<AskedQuestion> asked;
    DiskFixture fixture;
    const QString root = fixture.root();
    LargeFileDiscoveryView view(
        model, [root](QWidget*) { return root; },
        [&asked](QWidget*, const QString& title, const QString& message, const QString& action) {
            asked << AskedQuestion{title, message, action};
            return true;
        });
    view.resize(760, 1000);
    view.show();
    saveScreenshot(&view, QStringLiteral("large-file-finder-empty"));
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("large-file-delete-bar"))->isVisible());

    // The picker returns root at once, so this single click both chooses the folder and starts the
    // scan.
    view.findChild<JunkPressableArea*>(QStringLiteral("large-file-folder-button"))->click();
    ASSERT_EQ(manual.scans.size(), 1);
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("large-file-scanning-card"))->isVisible());
    // Sizes and dates are spread so that each filter below has a known outcome: 700 MiB at 400
    // days, 2 GiB at 10 days, 60 MiB without a date.
    FileSpaceItem video = largeItem(root + QStringLiteral("/Movies/trip.mov"), 700 * 1024 * 1024, FileKind::video);
    video.modificationDate = QDateTime::currentDateTime().addDays(-400);
    // 2 GiB is 2147483648, one more than a 32-bit int holds, hence the LL.
    FileSpaceItem image = largeItem(root + QStringLiteral("/disk.iso"), 2LL * 1024 * 1024 * 1024, FileKind::installer);
    image.modificationDate = QDateTime::currentDateTime().addDays(-10);
    // No date: it passes every age filter.
    const FileSpaceItem backup =
        largeItem(root + QStringLiteral("/a/b/backup.zip"), 60 * 1024 * 1024, FileKind::archive);
    manual.batches.at(0)({video, image, backup}, 3);
    manual.finishScan(0);
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isScanning; }));
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("large-file-scanning-card"))->isVisible());
    EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("large-file-row")).size(), 3);
    // A kind gets its widget only when a listed file has it: the batch holds a video but no audio.
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("large-file-kind-video")));
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("large-file-kind-audio")));
    // Size tiers and ages are offered in full whatever was found, and both counts include the
    // choice that filters nothing.
    EXPECT_EQ(view.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^large-file-tier-"))).size(), 5);
    EXPECT_EQ(view.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^large-file-age-"))).size(), 4);

    const QList<JunkPressableArea*> rows =
        view.findChildren<JunkPressableArea*>(QStringLiteral("large-file-row-toggle"));
    ASSERT_EQ(rows.size(), 3);
    // The largest file comes first, so this selects disk.iso.
    rows.first()->click();
    ASSERT_TRUE(RealWait::until(
        [&] { return view.findChild<QWidget*>(QStringLiteral("large-file-delete-bar"))->isVisible(); }));
    EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("large-file-stat-selected-size")));
    saveScreenshot(&view, QStringLiteral("large-file-finder-results"));

    // trip.mov passes at 400 days and backup.zip for want of a date; disk.iso at 10 days drops
    // out, which leaves two rows.
    view.findChild<JunkPressableArea*>(QStringLiteral("large-file-age-overYear"))->click();
    ASSERT_TRUE(
        RealWait::until([&] { return view.findChildren<QWidget*>(QStringLiteral("large-file-row")).size() == 2; }));
    // The medium tier runs from 100 MiB to just under 500 MiB. Neither 700 MiB nor 60 MiB fits, so
    // the list is empty because of the filters alone.
    view.findChild<JunkPressableArea*>(QStringLiteral("large-file-tier-medium"))->click();
    ASSERT_TRUE(RealWait::until([&] { return view.findChild<QLabel*>(QStringLiteral("large-file-empty-filtered")); }));

    // The selection outlasts the filters: disk.iso is no longer listed, yet the button still acts
    // on it.
    view.findChild<QPushButton*>(QStringLiteral("large-file-delete-button"))->click();
    ASSERT_EQ(asked.size(), 1);
    ASSERT_TRUE(manual.trash);
    LargeFileScanner::Removal refused;
    refused.trashRefused = {{model->state().items.first().url, QStringLiteral("disk.iso"), QStringLiteral("no Trash")}};
    finishRemoval(manual.trash, refused);
    // The refusal leads to a second question, and its yes starts the separate removal job.
    ASSERT_TRUE(RealWait::until([&] { return asked.size() == 2; }));
    EXPECT_TRUE(asked.last().message.contains(QStringLiteral("disk.iso")));
    ASSERT_TRUE(manual.removal);
    LargeFileScanner::Removal removed;
    removed.removedCount = 1;
    removed.removedUrls = {model->state().items.first().url};
    finishRemoval(manual.removal, removed);
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isDeleting; }));
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("large-file-success-banner"))->isVisible());
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("large-file-delete-bar"))->isVisible());
    // Lifting both filters brings the two remaining files back for the picture.
    model->setSizeTier(FileSizeTier::all);
    model->setAgeFilter(FileAgeFilter::all);
    saveScreenshot(&view, QStringLiteral("large-file-finder-deleted"));
}
