/*
 * Tests the scan runner, its saved state and the cleanup model on top of it against a
 * FakePhotoLibrary, with a scripted detector instead of real image analysis. A photo's gray value
 * decides what the detector reports, a shared counter tells how many images were read, and a hook
 * called from the detector lets a test pause, delete or deny access in mid-window. Runners, models
 * and m_store work on one settings object, so a test can read directly what a scan saved. Scans
 * are driven to their end with finish(), and model work with settle(), before results are checked.
 */
#include "Features/Organization/PhotoLibrary/AlbumSceneScanRunner.h"

#include "Features/Organization/PhotoLibrary/AlbumSceneCleanupModel.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"
#include "Core/Services/SettingsStore.h"
#include "Support/FakePhotoLibrary.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// Gray levels the scripted detector reads as a code or as a document.
constexpr int kCodeGray = 10;
constexpr int kDocumentGray = 20;

// Builds a record that already counts as a code hit, for tests that need stored or merged results
// without running a scan.
AlbumSceneAsset sceneRecord(const QString& id, std::optional<QDateTime> date)
{
    AlbumSceneAsset asset;
    asset.id = id;
    asset.creationDate = date;
    asset.hasQRCode = true;
    return asset;
}

// Keeps the list's order, so comparing the ids checks the sorting as well as the contents.
QStringList sceneIDs(const QList<AlbumSceneAsset>& assets)
{
    QStringList ids;
    for (const AlbumSceneAsset& asset : assets)
        ids.append(asset.id);
    return ids;
}

class AlbumSceneScanRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.ini")));
        m_store = std::make_unique<PhotoLibraryScanProgressStore>(*m_settings);
        m_library = std::make_shared<FakePhotoLibrary>();
    }

    // Newest first by date: image i is i minutes older than the base.
    void addImages(int count, const QString& prefix, const QDateTime& base, const std::function<int(int)>& gray)
    {
        for (int i = 0; i < count; ++i)
            m_library->addPhoto(prefix + QString::number(i), base.addSecs(-60 * i), gray(i));
    }

    // Makes a runner whose detector is scripted. Runners made in one test share the counter and
    // the hook, so counts add up across scans until a test resets them.
    std::unique_ptr<AlbumSceneScanRunner> runner(AlbumSceneFilter scene)
    {
        auto made = std::make_unique<AlbumSceneScanRunner>(scene, m_library, m_settings.get());
        made->loader().setSceneSignalDetector([this](const QImage& image) {
            // The counter goes up before the hook runs, so a hook that tests for 600 fires while
            // the 600th image is being read, before its result is returned.
            ++m_detections;
            if (m_onDetect)
                m_onDetect();
            const int gray = qGray(image.pixel(0, 0));
            return PhotoSceneSignals{gray == kCodeGray, gray == kDocumentGray};
        });
        // The signal may arrive more than once with the same count, so repeats are dropped and the
        // log shows just the steps of the progress. The raw pointer is the sender itself, whose
        // connection ends when it is destroyed.
        QObject::connect(made.get(), &AlbumSceneScanRunner::updated, [this, r = made.get()] {
            std::lock_guard lock(m_progressMutex);
            if (m_progressLog.isEmpty() || m_progressLog.last() != r->progress().processedCount)
                m_progressLog.append(r->progress().processedCount);
        });
        return made;
    }

    // Alternates waiting and event processing until the runner reports that it has stopped,
    // whether it completed, was paused or failed.
    static void finish(AlbumSceneScanRunner& r)
    {
        while (r.isScanning()) {
            r.waitForWorker();
            QCoreApplication::processEvents();
        }
    }

    // Two rounds, because results delivered by the first round of events may put new work on the
    // pool. A chain longer than that would need another round.
    static void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<PhotoLibraryScanProgressStore> m_store;
    std::shared_ptr<FakePhotoLibrary> m_library;
    std::atomic<int> m_detections{0};
    // Looked up anew for each image, so a test can set or clear it after the runner was made. It
    // is changed between scans, not during one, since it has no lock.
    std::function<void()> m_onDetect;
    std::mutex m_progressMutex;
    QList<qint64> m_progressLog;
    // Taken once per test, so photo dates and the dates expected for them share the same base.
    const QDateTime m_now = QDateTime::currentDateTimeUtc();
};

// The 1,234 images make windows of 500, 500 and 234, which gives the logged steps after the
// initial 0. Codes sit at 0, 100 and so on up to 1200, which makes 13. The document grays at 7,
// 257, 507, 757 and 1007 must not show up in the code scan.
TEST_F(AlbumSceneScanRunnerTest, ScansInWindowsOf500AndKeepsOnlyHits)
{
    // 1,234 images, every 100th a code and every 250th a document.
    addImages(1234, QStringLiteral("img"), m_now, [](int i) {
        return i % 100 == 0 ? kCodeGray : i % 250 == 7 ? kDocumentGray : 128;
    });
    auto scan = runner(AlbumSceneFilter::qrCodes);
    scan->start();
    finish(*scan);

    EXPECT_EQ(m_progressLog, (QList<qint64>{0, 500, 1000, 1234}));
    EXPECT_EQ(m_detections.load(), 1234);
    EXPECT_EQ(scan->progress().totalCount, 1234);
    QStringList expected;
    for (int i = 0; i < 1234; i += 100)
        expected.append(QStringLiteral("img") + QString::number(i));
    EXPECT_EQ(sceneIDs(scan->assets()), expected); // newest first
    const auto stored = m_store->result<AlbumSceneAsset>(PhotoLibraryScanTask::qrCodes);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 13);
    EXPECT_EQ(m_store->storedProgress(PhotoLibraryScanTask::qrCodes)->processedCount, 1234);
    EXPECT_FALSE(m_store->result<AlbumSceneAsset>(PhotoLibraryScanTask::documents)); // its own task only
}

// The pause comes at image 600, inside the second window. Saved at that point are the first 500
// images with the hits 0, 100, 200, 300 and 400; what was read of the second window is dropped.
TEST_F(AlbumSceneScanRunnerTest, PauseInSecondWindowKeepsFirstWindowAndContinueReadsItAgain)
{
    addImages(1200, QStringLiteral("img"), m_now, [](int i) { return i % 100 == 0 ? kCodeGray : 128; });
    auto scan = runner(AlbumSceneFilter::qrCodes);
    AlbumSceneScanRunner* raw = scan.get();
    m_onDetect = [this, raw] {
        if (m_detections.load() == 600)
            raw->pause();
    };
    scan->start();
    finish(*scan);
    EXPECT_EQ(m_store->storedProgress(PhotoLibraryScanTask::qrCodes)->processedCount, 500);
    EXPECT_EQ(m_store->result<AlbumSceneAsset>(PhotoLibraryScanTask::qrCodes)->size(), 5);

    m_onDetect = {};
    // Counting from zero isolates the second run: 1200 - 500 saved = 700 images. The final 12 hits
    // are 0 to 1100 in steps of 100.
    m_detections = 0;
    scan->start();
    finish(*scan);
    EXPECT_EQ(m_detections.load(), 700); // the dropped window again, then the rest
    EXPECT_EQ(scan->progress().processedCount, 1200);
    EXPECT_EQ(scan->assets().size(), 12);
}

// Progress cannot be a mere position in the date order: later imports may land anywhere in it, so
// a resume has to know which photos were already read.
TEST_F(AlbumSceneScanRunnerTest, ResumeAfterTheLibraryGrewScansOnlyTheNewPhotosWhateverTheirDates)
{
    addImages(30, QStringLiteral("old"), m_now, [](int i) { return i == 3 ? kCodeGray : 128; });
    auto scan = runner(AlbumSceneFilter::qrCodes);
    scan->start();
    finish(*scan);
    ASSERT_EQ(m_detections.load(), 30);

    // Imported later: one dated between the scanned photos, one older than all of them.
    m_library->addPhoto(QStringLiteral("between"), m_now.addSecs(-60 * 10 - 30), kCodeGray);
    // The photo added before this one lies 630 seconds back, between old10 at 600 and old11 at
    // 660. This one is older than the whole first batch and is no hit, so it raises the counts but
    // not the result.
    m_library->addPhoto(QStringLiteral("oldest"), m_now.addDays(-400), 128);
    const AlbumSceneScanRunner::Saved saved = scan->readSaved();
    EXPECT_EQ(saved.progress.totalCount, 32);
    EXPECT_EQ(saved.progress.processedCount, 30); // shows as paused

    // Two detections prove that none of the first 30 photos is read again. In the result old3, 180
    // seconds back, comes before the new hit at 630.
    m_detections = 0;
    scan->start();
    finish(*scan);
    EXPECT_EQ(m_detections.load(), 2);
    EXPECT_EQ(sceneIDs(scan->assets()), (QStringList{"old3", "between"}));
}

// Covers three ways a photo can disappear: during a scan, through the cleanup screen, and behind
// the back of both. The ten images fit in one window, and of the hits img0 to img3 one is lost at
// each stage.
TEST_F(AlbumSceneScanRunnerTest, DeletionsReachTheStoredResultAlsoDuringAWindow)
{
    addImages(10, QStringLiteral("img"), m_now, [](int i) { return i < 4 ? kCodeGray : 128; });
    // Deleted while its window is being read: the window's hit must not bring it back.
    m_onDetect = [this] {
        if (m_detections.load() == 5)
            m_library->remove(QStringLiteral("img1"));
    };
    auto scan = runner(AlbumSceneFilter::qrCodes);
    scan->start();
    finish(*scan);
    EXPECT_EQ(sceneIDs(*m_store->result<AlbumSceneAsset>(PhotoLibraryScanTask::qrCodes)),
              (QStringList{"img0", "img2", "img3"}));

    // Deleted through a screen: gone from the stored result and from what a new visit restores.
    AlbumSceneCleanupModel model(AlbumSceneFilter::qrCodes, scan.get(), m_library, m_settings.get());
    model.appear();
    // Settling lets the model load the stored hits before one is toggled. The same is done after
    // the deletion, so that both the model's list and the stored result are checked in their final
    // state.
    settle();
    model.toggle(QStringLiteral("img2"));
    model.askToDelete();
    model.deleteSelected();
    settle();
    EXPECT_EQ(sceneIDs(model.state().assets), (QStringList{"img0", "img3"}));
    EXPECT_EQ(sceneIDs(*m_store->result<AlbumSceneAsset>(PhotoLibraryScanTask::qrCodes)),
              (QStringList{"img0", "img3"}));
    // Removed by another program since: dropped when the screen appears.
    m_library->remove(QStringLiteral("img3"));
    EXPECT_EQ(sceneIDs(scan->readSaved().assets), QStringList{"img0"});
}

// The 1,100 images need three windows, which leaves time for a second press and a second screen
// while the scan runs. Any image read twice would push the counter past 1100.
TEST_F(AlbumSceneScanRunnerTest, OneScanPerTaskAcrossVisits)
{
    addImages(1100, QStringLiteral("img"), m_now, [](int) { return 128; });
    auto scan = runner(AlbumSceneFilter::qrCodes);
    AlbumSceneCleanupModel first(AlbumSceneFilter::qrCodes, scan.get(), m_library, m_settings.get());
    first.appear();
    settle();
    // The press is queued to the runner's own thread instead of being made inside the detector, so
    // it arrives as a user's click would.
    m_onDetect = [&] {
        // A second press while the scan runs never starts a second one.
        if (m_detections.load() == 100)
            QMetaObject::invokeMethod(
                scan.get(), [&] { scan->start(); }, Qt::QueuedConnection);
    };
    first.startOrResume();
    {
        // The screen left and opened again while the scan runs picks it up.
        AlbumSceneCleanupModel second(AlbumSceneFilter::qrCodes, scan.get(), m_library, m_settings.get());
        second.appear();
        // Checked without settling: the new model must know about the running scan as soon as it
        // appears. It is destroyed right after this, which must not stop the scan or cut off the
        // first model.
        EXPECT_TRUE(second.state().isScanning);
    }
    finish(*scan);
    EXPECT_EQ(m_detections.load(), 1100); // every image exactly once
    EXPECT_TRUE(first.state().didScan);
    EXPECT_FALSE(first.state().isScanning);
    EXPECT_EQ(first.state().scanProgress.processedCount, 1100);
}

// No scan runs here; the store is filled by hand and then read back. Of the ages 2, 31 and 29 days
// the middle one is past the limit and is dropped. Using 29 and 31 instead of exactly 30 keeps the
// time the test takes from changing the outcome.
TEST_F(AlbumSceneScanRunnerTest, RestoreReappliesTheThirtyDayFilterToStoredScreenshots)
{
    QList<AlbumSceneAsset> stored;
    for (const auto& [id, days] : {std::pair{"fresh", 2}, std::pair{"aged", 31}, std::pair{"edge", 29}}) {
        m_library->addPhoto(QString::fromLatin1(id), m_now.addDays(-days));
        AlbumSceneAsset asset = sceneRecord(QString::fromLatin1(id), m_now.addDays(-days));
        asset.isScreenshot = true;
        stored.append(asset);
    }
    m_library->setAlbum(PhotoSmartAlbum::screenshots, QStringList{"fresh", "aged", "edge"});
    m_store->saveResult(stored, PhotoLibraryScanTask::recentScreenshots);
    // All three photos count as scanned. The count stays 3 after the aged one is filtered out,
    // because it tells how many were read, not how many are listed.
    m_store->save({3, 3, std::nullopt, std::nullopt, std::nullopt}, PhotoLibraryScanTask::recentScreenshots);

    auto scan = runner(AlbumSceneFilter::recentScreenshots);
    const AlbumSceneScanRunner::Saved saved = scan->readSaved();
    EXPECT_EQ(sceneIDs(saved.assets), (QStringList{"fresh", "edge"}));
    EXPECT_EQ(saved.progress.processedCount, 3);
}

// Access is lost at image 600, in the second window, so the first window's 500 images and its hit
// img1 must survive the failure unchanged.
TEST_F(AlbumSceneScanRunnerTest, AVanishingLibraryStopsTheScanWithoutTouchingWhatWasSaved)
{
    addImages(700, QStringLiteral("img"), m_now, [](int i) { return i == 1 ? kCodeGray : 128; });
    auto scan = runner(AlbumSceneFilter::qrCodes);
    m_onDetect = [this] {
        if (m_detections.load() == 600)
            m_library->setStatus(PhotoAuthorizationStatus::denied);
    };
    scan->start();
    finish(*scan);
    ASSERT_TRUE(scan->failure());
    EXPECT_EQ(m_store->storedProgress(PhotoLibraryScanTask::qrCodes)->processedCount, 500);
    EXPECT_EQ(sceneIDs(*m_store->result<AlbumSceneAsset>(PhotoLibraryScanTask::qrCodes)), QStringList{"img1"});

    // Back again: the scan goes on from where it stopped.
    m_onDetect = {};
    m_library->setStatus(PhotoAuthorizationStatus::authorized);
    // The second run reads 700 - 500 = 200 images, so the interrupted window is read again from
    // its start, and the earlier failure must be cleared.
    m_detections = 0;
    scan->start();
    finish(*scan);
    EXPECT_FALSE(scan->failure());
    EXPECT_EQ(m_detections.load(), 200);
}

// No album is set up for the recordings, so there is nothing to scan: the model shows a finished
// scan with a total of 0, and starting it anyway must end at once with an empty list.
TEST_F(AlbumSceneScanRunnerTest, MissingAlbumFinishesAtOnceAndRescanStartsOver)
{
    auto recordings = runner(AlbumSceneFilter::screenRecordings);
    AlbumSceneCleanupModel model(AlbumSceneFilter::screenRecordings, recordings.get(), m_library, m_settings.get());
    model.appear();
    settle();
    EXPECT_TRUE(model.state().didScan);
    EXPECT_EQ(model.state().scanProgress.totalCount, 0);
    model.startOrResume();
    finish(*recordings);
    EXPECT_TRUE(model.state().assets.isEmpty());

    // Rescan with a selection: list and selection empty at once, stored state gone first.
    addImages(5, QStringLiteral("img"), m_now, [](int i) { return i < 2 ? kCodeGray : 128; });
    auto codes = runner(AlbumSceneFilter::qrCodes);
    AlbumSceneCleanupModel qr(AlbumSceneFilter::qrCodes, codes.get(), m_library, m_settings.get());
    // This scan takes the counter from 0 to 5, so detection 6 in the hook below is the first image
    // of the rescan.
    codes->start();
    finish(*codes);
    qr.appear();
    settle();
    qr.selectAll();
    ASSERT_EQ(qr.state().selectedIDs.size(), 2);
    m_onDetect = [this] {
        // The stored state is gone before the new scan reads anything.
        if (m_detections.load() == 6) {
            EXPECT_FALSE(m_store->storedProgress(PhotoLibraryScanTask::qrCodes));
            EXPECT_FALSE(m_store->result<AlbumSceneAsset>(PhotoLibraryScanTask::qrCodes));
        }
    };
    qr.rescan();
    // Checked before any events are processed, so rescan() itself has to clear the list and the
    // selection. Afterwards the counter stands at 5 + 5 = 10, which shows that all five images
    // were read again.
    EXPECT_TRUE(qr.state().selectedIDs.isEmpty());
    EXPECT_TRUE(qr.state().assets.isEmpty());
    finish(*codes);
    EXPECT_EQ(m_detections.load(), 10);
    EXPECT_EQ(qr.state().assets.size(), 2);
}

// Six records go in and five come out, since b is in both lists. Its date moves from 1 May to 3
// May, which puts it ahead of a and c on 2 May. The undated u1 and u2 follow in the order they
// were merged.
TEST(AlbumSceneScanMergeTest, LaterWindowReplacesAndUndatedItemsComeLast)
{
    const QDateTime day = QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc());
    AlbumSceneAsset twice = sceneRecord(QStringLiteral("b"), day);
    AlbumSceneAsset later = twice;
    later.creationDate = day.addDays(2);
    const QList<AlbumSceneAsset> merged = AlbumSceneScanRunner::merge(
        {sceneRecord(QStringLiteral("a"), day.addDays(1)), twice, sceneRecord(QStringLiteral("u1"), std::nullopt)},
        {later, sceneRecord(QStringLiteral("c"), day.addDays(1)), sceneRecord(QStringLiteral("u2"), std::nullopt)});
    EXPECT_EQ(merged.size(), 5);
    // b is listed once, as the later window read it; a and c share a date and keep merge order.
    EXPECT_EQ(sceneIDs(AlbumSceneScanRunner::displayOrder(merged)), (QStringList{"b", "a", "c", "u1", "u2"}));
}

// Tries the same deletion twice, first failing and then succeeding. The second attempt toggles
// nothing, so it works just because the failure left the three selected photos selected.
TEST_F(AlbumSceneScanRunnerTest, DeletionFailureShowsTheErrorAndKeepsTheSelection)
{
    addImages(4, QStringLiteral("img"), m_now, [](int) { return kCodeGray; });
    auto scan = runner(AlbumSceneFilter::qrCodes);
    scan->start();
    finish(*scan);
    AlbumSceneCleanupModel model(AlbumSceneFilter::qrCodes, scan.get(), m_library, m_settings.get());
    model.appear();
    settle();
    for (const char* id : {"img0", "img1", "img2"})
        model.toggle(QString::fromLatin1(id));
    settle();
    // Kept for later, because the estimate falls back to 0 once the selection is deleted. The
    // bytes reported as deleted must equal this earlier figure.
    const qint64 measured = model.state().estimatedBytes;
    EXPECT_GT(measured, 0);

    m_library->setDeletionOutcome(FakePhotoLibrary::DeletionOutcome::failureWithError);
    model.askToDelete();
    EXPECT_TRUE(model.state().showingDeleteConfirmation);
    model.deleteSelected();
    settle();
    ASSERT_TRUE(model.state().error);
    EXPECT_EQ(model.state().error->errorCase(), ProcessingError::Case::UnableToWrite);
    // A failed deletion changes neither side: three photos stay selected and all four stay listed.
    EXPECT_EQ(model.state().selectedIDs.size(), 3);
    EXPECT_EQ(model.state().assets.size(), 4);

    // The error is dismissed before the retry, so the later check that no error is shown concerns
    // the second attempt alone.
    model.dismissError();
    m_library->setDeletionOutcome(FakePhotoLibrary::DeletionOutcome::success);
    model.askToDelete();
    model.deleteSelected();
    settle();
    EXPECT_FALSE(model.state().error);
    EXPECT_TRUE(model.state().selectedIDs.isEmpty());
    EXPECT_EQ(sceneIDs(model.state().assets), QStringList{"img3"});
    EXPECT_TRUE(model.state().showSafeDeleteBanner);
    EXPECT_EQ(model.state().lastDeletedCount, 3);
    EXPECT_EQ(model.state().lastDeletedBytes, measured);
    EXPECT_EQ(model.state().estimatedBytes, 0);
}

} // namespace
