/*
 * Runs the blurry-photo review model against a fake photo library and checks its scan, its
 * deletion and its paging. The tests built on the fixture share one path: restore a model, scan in
 * batches whose results are also saved to a progress store, then compare the model's candidates
 * and the saved ones with an expected id set. Work finishes asynchronously, so a test settles or
 * drains the model before it reads the outcome. The last test calls the list merge directly and
 * needs no library.
 */
#include "Features/Organization/PhotoLibrary/BlurPhotoReviewModel.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"
#include "PhotoReviewFixture.h"

namespace {

using PhotoReviewFixture::blurryPicture;
using PhotoReviewFixture::sharpPicture;

// The expected set is derived from the same remainders that choose the pictures, so the two
// conditions must change together. Of 120 photos, remainder 3 gives ten (p3, p15, …) and remainder
// 7 gives ten (p7, p19, …), which makes 20 candidates.
class BlurPhotoReviewModelTest : public PhotoReviewFixture::Library {
protected:
    // 120 photos, newest first p0…p119: every 12th blurry (flat gray), every 12th dark.
    void SetUp() override
    {
        // The base fixture is set up first, since the loop below adds photos to its library.
        Library::SetUp();
        for (int i = 0; i < 120; ++i) {
            const QString id = QStringLiteral("p%1").arg(i);
            const QImage picture = i % 12 == 3 ? blurryPicture(128) : i % 12 == 7 ? blurryPicture(2) : sharpPicture(i);
            // The last argument is the size in bytes, unique to each photo, so a byte total shows
            // which photos were counted: p3 is 1003 and p7 is 1007.
            photo(id, picture, -i * 60, 1000 + i);
            if (i % 12 == 3 || i % 12 == 7)
                m_expected.insert(id);
        }
    }

    // Collapses duplicates and drops the order, so a test that cares about either has to check it
    // separately.
    static QSet<QString> idsOf(const QList<PhotoQualityCandidate>& candidates)
    {
        QSet<QString> ids;
        for (const PhotoQualityCandidate& candidate : candidates)
            ids.insert(candidate.assetID);
        return ids;
    }
    // Reads through a fresh store on each call, so it sees what was saved and not a model's
    // memory. Nothing saved reads as an empty set.
    static QSet<QString> savedIDs()
    {
        return idsOf(PhotoLibraryScanProgressStore()
                         .result<PhotoQualityCandidate>(PhotoLibraryScanTask::blurryPhotos)
                         .value_or(QList<PhotoQualityCandidate>()));
    }

    // Ids the scan should report; a test that adds a candidate photo must add its id here too.
    QSet<QString> m_expected;
};

TEST_F(BlurPhotoReviewModelTest, FindsBlurryAndDarkPhotosAndResumesAfterPauseAndGrowth)
{
    BlurPhotoReviewModel model;
    restore(model);
    EXPECT_EQ(model.review().scanProgress.totalCount, 120);
    EXPECT_EQ(model.review().scanProgress.processedCount, 0);

    // The second batch waits for a thumbnail that only comes when cancelled: the pause lands there.
    m_library->entry(QStringLiteral("p60")).delivery = FakePhotoLibrary::Delivery::onlyWhenCancelled;
    model.startOrResume();
    // Batches hold 50 photos, so the count stops at 50 while p60, in the batch p50 to p99, is held
    // back.
    ASSERT_TRUE(settle(model, [&] { return model.review().scanProgress.processedCount == 50; }));
    model.pause();
    EXPECT_FALSE(model.review().isScanning);
    // Wait for the worker first and then drain, so that anything it posted while stopping has
    // arrived before the count is read. A partly done batch must not raise it above 50.
    PhotoLibraryReviewScan::shared(PhotoLibraryScanTask::blurryPhotos).waitForWorker();
    drain(model);
    const qint64 paused = model.review().scanProgress.processedCount;
    EXPECT_EQ(paused, 50);
    EXPECT_TRUE(model.review().didScan);
    m_library->entry(QStringLiteral("p60")).delivery = FakePhotoLibrary::Delivery::final;

    // A new screen shows the saved part and continues from it.
    BlurPhotoReviewModel reopened;
    restore(reopened);
    EXPECT_EQ(reopened.review().scanProgress.processedCount, paused);
    EXPECT_FALSE(reopened.candidates().isEmpty());
    ASSERT_TRUE(scanToEnd(reopened));
    EXPECT_EQ(reopened.review().scanProgress.processedCount, 120);
    EXPECT_EQ(idsOf(reopened.candidates()), m_expected);
    EXPECT_EQ(reopened.candidates().size(), m_expected.size()) << "each photo listed once";
    // Neighbours may be equal, because identical flat pictures can score the same.
    for (qsizetype i = 1; i < reopened.candidates().size(); ++i)
        EXPECT_LE(reopened.candidates()[i - 1].score.sharpness, reopened.candidates()[i].score.sharpness);
    EXPECT_EQ(savedIDs(), m_expected);

    // The library grows: only the new photos are analysed, and the new blurry one joins.
    const qsizetype requestsBefore = m_library->requests().size();
    photo(QStringLiteral("new-blurry"), blurryPicture(120), 600);
    photo(QStringLiteral("new-sharp"), sharpPicture(999), 660);
    restore(reopened);
    EXPECT_EQ(reopened.review().scanProgress.totalCount, 122);
    EXPECT_EQ(reopened.review().scanProgress.processedCount, 120);
    ASSERT_TRUE(scanToEnd(reopened));
    QSet<QString> requested;
    for (const FakePhotoLibrary::Request& request : m_library->requests().mid(requestsBefore))
        requested.insert(request.assetID);
    // Exact equality fails if even one of the 120 photos already processed is requested again.
    EXPECT_EQ(requested, QSet<QString>({QStringLiteral("new-blurry"), QStringLiteral("new-sharp")}));
    m_expected.insert(QStringLiteral("new-blurry"));
    EXPECT_EQ(idsOf(reopened.candidates()), m_expected);
}

TEST_F(BlurPhotoReviewModelTest, DeletesExactlyTheConfirmedPhotosAndReportsWhatWent)
{
    BlurPhotoReviewModel model;
    restore(model);
    ASSERT_TRUE(scanToEnd(model));
    ASSERT_EQ(model.candidates().size(), 20);

    const QString a = QStringLiteral("p3"), b = QStringLiteral("p7"), c = QStringLiteral("p15");
    model.setSelection({a, b, QStringLiteral("not-listed")});
    EXPECT_EQ(model.review().selectedIDs, QSet<QString>({a, b})) << "ids the list does not show stay out";
    model.requestDelete(PhotoLibraryDeleteTarget::all(model.review().selectedIDs));
    // Lets pending work finish before the target and its byte total are read. The later deletions
    // confirm straight after the request, so confirming does not depend on this step.
    drain(model);
    ASSERT_TRUE(model.review().deleteTarget);
    EXPECT_EQ(model.review().deleteTargetBytes, std::optional<qint64>(1003 + 1007));

    // The selection changes while the dialog is open: the dialog's photos are still the ones deleted.
    model.toggle(c);
    model.confirmDelete();
    ASSERT_TRUE(settle(model, [&] { return !model.review().isDeleting; }));
    EXPECT_EQ(m_library->deletionCalls().size(), 1);
    // Compared as sets, because the order of ids within the one deletion call does not matter.
    EXPECT_EQ(QSet<QString>(m_library->deletionCalls().first().cbegin(), m_library->deletionCalls().first().cend()),
              QSet<QString>({a, b}));
    QSet<QString> expected = m_expected;
    expected.subtract({a, b});
    EXPECT_EQ(idsOf(model.candidates()), expected);
    // Only the deleted ids leave the selection; p15, toggled while the dialog was open, stays
    // selected.
    EXPECT_EQ(model.review().selectedIDs, QSet<QString>({c}));
    EXPECT_TRUE(model.review().showSafeDeleteBanner);
    EXPECT_EQ(model.review().lastDeletedCount, 2);
    EXPECT_EQ(model.review().lastDeletedBytes, 1003 + 1007);
    EXPECT_EQ(savedIDs(), expected) << "the saved suggestions drop the deleted photos";

    // A photo that vanished after the scan is not reported as deleted, but leaves the list.
    m_library->remove(c);
    // Of the two ids only p19 still exists, so the report is one photo and 1000 + 19 = 1019 bytes.
    model.requestDelete(PhotoLibraryDeleteTarget::all({c, QStringLiteral("p19")}));
    model.confirmDelete();
    ASSERT_TRUE(settle(model, [&] { return !model.review().isDeleting; }));
    EXPECT_EQ(model.review().lastDeletedCount, 1);
    EXPECT_EQ(model.review().lastDeletedBytes, 1019);
    EXPECT_FALSE(idsOf(model.candidates()).contains(c));
}

TEST_F(BlurPhotoReviewModelTest, AFailedDeletionShowsTheErrorAndChangesNothing)
{
    BlurPhotoReviewModel model;
    restore(model);
    ASSERT_TRUE(scanToEnd(model));
    const QList<PhotoQualityCandidate> before = model.candidates();
    m_library->setDeletionOutcome(FakePhotoLibrary::DeletionOutcome::failureWithError);
    model.setSelection({QStringLiteral("p3"), QStringLiteral("p7")});
    model.requestDelete(PhotoLibraryDeleteTarget::all(model.review().selectedIDs));
    model.confirmDelete();
    ASSERT_TRUE(settle(model, [&] { return !model.review().isDeleting; }));
    ASSERT_TRUE(model.review().error);
    EXPECT_EQ(model.review().error->errorCase(), ProcessingError::Case::UnableToWrite);
    EXPECT_EQ(model.review().errorDetail, QStringLiteral("The user declined."));
    // Compares whole candidates in order, so a changed score or a reshuffled list fails as well.
    EXPECT_EQ(model.candidates(), before);
    EXPECT_EQ(model.review().selectedIDs.size(), 2);
    EXPECT_FALSE(model.review().showSafeDeleteBanner);
    EXPECT_EQ(savedIDs(), m_expected);
    model.dismissError();
    EXPECT_FALSE(model.review().error);
}

TEST_F(BlurPhotoReviewModelTest, UnreadablePhotosAreSkippedAndTheScanGoesOn)
{
    // No picture at all, and a picture the library cannot deliver.
    m_library->entry(QStringLiteral("p3")).image = QImage();
    m_library->entry(QStringLiteral("p7")).delivery = FakePhotoLibrary::Delivery::noImage;
    BlurPhotoReviewModel model;
    restore(model);
    ASSERT_TRUE(scanToEnd(model));
    EXPECT_FALSE(model.review().error);
    // Skipped photos still count as processed; otherwise the scan could never reach its total.
    EXPECT_EQ(model.review().scanProgress.processedCount, 120);
    QSet<QString> expected = m_expected;
    expected.subtract({QStringLiteral("p3"), QStringLiteral("p7")});
    EXPECT_EQ(idsOf(model.candidates()), expected);
}

TEST_F(BlurPhotoReviewModelTest, ALibraryThatCannotBeReadMidScanStopsWithTheErrorAndKeepsWhatWasSaved)
{
    // From the second batch on nothing can be read, as when the library folder goes away.
    for (int i = 50; i < 120; ++i)
        m_library->entry(QStringLiteral("p%1").arg(i)).delivery = FakePhotoLibrary::Delivery::noImage;
    BlurPhotoReviewModel model;
    restore(model);
    // Stopping with an error also counts as reaching the end here, so the error is asserted
    // separately.
    ASSERT_TRUE(scanToEnd(model));
    ASSERT_TRUE(model.review().error);
    EXPECT_EQ(model.review().error->errorCase(), ProcessingError::Case::MediaNotAvailable);
    EXPECT_EQ(model.review().scanProgress.processedCount, 50) << "the unreadable batch is not counted";
    QSet<QString> firstBatch;
    // The number after the "p" is the photo's position, so this keeps the eight candidates of the
    // first batch: p3, p7, p15, p19, p27, p31, p39 and p43.
    for (const QString& id : m_expected)
        if (id.mid(1).toInt() < 50)
            firstBatch.insert(id);
    EXPECT_EQ(idsOf(model.candidates()), firstBatch);
    EXPECT_EQ(savedIDs(), firstBatch);
    model.dismissError();

    // Readable again: the scan resumes at the batch that failed and finishes.
    for (int i = 50; i < 120; ++i)
        m_library->entry(QStringLiteral("p%1").arg(i)).delivery = FakePhotoLibrary::Delivery::final;
    ASSERT_TRUE(scanToEnd(model));
    EXPECT_FALSE(model.review().error);
    EXPECT_EQ(model.review().scanProgress.processedCount, 120);
    EXPECT_EQ(idsOf(model.candidates()), m_expected);
}

TEST_F(BlurPhotoReviewModelTest, PagesRescanAndSelectAll)
{
    // Adds 120 flat gray photos to the 20 expected ones, giving 140 candidates: two full pages of
    // 60 and a last one of 20.
    for (int i = 0; i < 120; ++i)
        photo(QStringLiteral("soft%1").arg(i), blurryPicture(100 + i % 50), 1000 + i);
    BlurPhotoReviewModel model;
    restore(model);
    ASSERT_TRUE(scanToEnd(model));
    ASSERT_EQ(model.candidates().size(), 140);
    const QList<std::pair<int, int>> pages{{60, 60}, {120, 20}, {140, 0}};
    for (const auto& [shown, next] : pages) {
        EXPECT_EQ(model.shownCount(), shown);
        EXPECT_EQ(model.nextPageCount(), next);
        // The third call comes when nothing is left to show and must not raise the limit: it goes
        // 60, 120, 180 and stays there.
        model.loadMore();
    }
    model.selectAll();
    EXPECT_EQ(model.review().selectedIDs.size(), 140) << "select all takes the rows not shown yet too";

    model.rescan();
    // These checks run before any settling, so the rescan itself must clear the list, selection
    // and count at once.
    EXPECT_TRUE(model.candidates().isEmpty());
    EXPECT_TRUE(model.review().selectedIDs.isEmpty());
    EXPECT_TRUE(model.review().isScanning);
    EXPECT_EQ(model.review().scanProgress.processedCount, 0);
    // The limit may exceed the list: 180 allowed against 140 found, which is why the shown count
    // above stopped at 140.
    EXPECT_EQ(model.visibleCandidateCount(), 180) << "the page count is never reset";
    ASSERT_TRUE(settle(model, [&] { return !model.review().isScanning; }));
    EXPECT_EQ(model.candidates().size(), 140);
}

// Photo a is in both lists, and its newer 0.005 replaces 0.02, which moves it ahead of b. Then b
// and c tie at 0.01, and b, from the earlier list, is expected first.
TEST(BlurPhotoReviewMergeTest, KeepsOnePerPhotoWithTheNewestScoreLeastSharpFirst)
{
    const auto scored = [](const char* id, double sharpness) {
        PhotoQualityCandidate candidate;
        candidate.assetID = QString::fromUtf8(id);
        candidate.score.sharpness = sharpness;
        return candidate;
    };
    const QList<PhotoQualityCandidate> merged =
        BlurPhotoReviewModel::merge({scored("a", 0.02), scored("b", 0.01)}, {scored("a", 0.005), scored("c", 0.01)});
    QStringList order;
    for (const PhotoQualityCandidate& candidate : merged)
        order.append(candidate.assetID);
    EXPECT_EQ(order, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_DOUBLE_EQ(merged.first().score.sharpness, 0.005);
}

} // namespace
