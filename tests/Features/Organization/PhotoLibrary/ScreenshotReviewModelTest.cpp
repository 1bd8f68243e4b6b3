/*
 * Checks the screenshot review from its time filters up to deletion, and the high-resolution photo
 * list that works on the same fake library. A test fills the fake, builds a model on it, and reads
 * the model's state after a refresh, a selection or a deletion. Loading, measuring and deleting
 * run as background jobs, so results are read after settleScreenshotJobs() has let them finish and
 * deliver. The clock is fixed at noon on March 31, 2026, which makes the age filters repeatable.
 */
#include "Features/Organization/PhotoLibrary/ScreenshotReviewModel.h"

#include "Features/Organization/PhotoLibrary/HighResolutionPhotoModel.h"
#include "Core/Services/SettingsStore.h"
#include "Support/FakePhotoLibrary.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// Waiting for the pool finishes the running jobs, and processing events then delivers their
// results to the model. A delivered result may start another job, as when a deletion is followed
// by a new measurement, so the pair runs three times. A longer chain of jobs would need more
// rounds.
void settleScreenshotJobs()
{
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

QStringList photoIDs(const QList<HighResolutionPhoto>& photos)
{
    QStringList ids;
    for (const HighResolutionPhoto& photo : photos)
        ids.append(photo.id);
    return ids;
}

// Noon in local time as the default leaves room to step a minute back without changing the day, so
// the cases can show that the limits compare the time of day as well as the date.
QDateTime localAt(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

TEST(ScreenshotTimeFilterTest, RawValuesRoundTripAndNothingElseReads)
{
    for (ScreenshotTimeFilter filter : ScreenshotTimeFilters::allCases())
        EXPECT_EQ(ScreenshotTimeFilters::fromRawValue(ScreenshotTimeFilters::rawValue(filter)), filter);
    // The enumerator's own name is not its stored value, and a null string must not fall back to
    // some default filter.
    EXPECT_FALSE(ScreenshotTimeFilters::fromRawValue(QStringLiteral("all")));
    EXPECT_FALSE(ScreenshotTimeFilters::fromRawValue(QString()));
}

// The limits are calendar steps from now, not fixed numbers of hours. Where clocks change in
// March, noon on March 1 is not exactly 30 * 24 hours before noon on March 31, and the first two
// cases still have to hold there.
TEST(ScreenshotTimeFilterTest, AgeFiltersFollowTheCalendar)
{
    struct Case {
        const char* name;
        QDateTime now;
        ScreenshotTimeFilter filter;
        std::optional<QDateTime> taken;
        bool kept;
    };
    const QDateTime march31 = localAt(2026, 3, 31);
    // Chosen because February has no day 31: three months back has to be clamped to February 28.
    const QDateTime may31 = localAt(2026, 5, 31);
    const Case cases[] = {
        {"exactly 30 days ago is recent", march31, ScreenshotTimeFilter::past30Days, localAt(2026, 3, 1), true},
        {"a minute before that is not", march31, ScreenshotTimeFilter::past30Days, localAt(2026, 3, 1).addSecs(-60),
         false},
        {"undated is never recent", march31, ScreenshotTimeFilter::past30Days, std::nullopt, false},
        {"exactly 3 months ago is not older", march31, ScreenshotTimeFilter::over3Months, localAt(2025, 12, 31), false},
        {"a minute before is", march31, ScreenshotTimeFilter::over3Months, localAt(2025, 12, 31).addSecs(-60), true},
        // Three calendar months before May 31 is February 28, not 92 days back.
        {"a short month clamps the day", may31, ScreenshotTimeFilter::over3Months, localAt(2026, 3, 1), false},
        {"the clamped day itself is not older", may31, ScreenshotTimeFilter::over3Months, localAt(2026, 2, 28), false},
        {"the day before it is", may31, ScreenshotTimeFilter::over3Months, localAt(2026, 2, 27), true},
        {"exactly a year ago is not older", march31, ScreenshotTimeFilter::over1Year, localAt(2025, 3, 31), false},
        {"a day before is", march31, ScreenshotTimeFilter::over1Year, localAt(2025, 3, 30), true},
        {"undated counts as long ago", march31, ScreenshotTimeFilter::over1Year, std::nullopt, true},
        {"all keeps everything", march31, ScreenshotTimeFilter::all, std::nullopt, true},
    };
    for (const Case& c : cases) {
        // The list holds a single photo, so a size of 1 means kept and 0 means filtered out.
        const QList<HighResolutionPhoto> kept =
            ScreenshotTimeFilters::apply(c.filter, {{QStringLiteral("s"), 100, 100, c.taken}}, c.now);
        EXPECT_EQ(kept.size() == 1, c.kept) << c.name;
    }
}

// Gives each test its own settings file and fake library. The model gets the settings as a plain
// pointer, so the fixture keeps ownership and has to outlive the models, which the tests hold as
// locals.
class ScreenshotReviewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
        // settings folder.
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.ini")));
        m_library = std::make_shared<FakePhotoLibrary>();
    }

    // Adds a photo whose single resource has the given size, which is what the model later
    // measures. The album is set anew with the whole list so far, in the order of the calls, so a
    // test can add screenshots out of date order and check the sorting.
    void addShot(const QString& id, std::optional<QDateTime> taken, qint64 bytes)
    {
        FakePhotoLibrary::Entry& entry = m_library->addPhoto(id, taken, 128, {1170, 2532});
        entry.resources = {{PhotoAssetResourceType::photo, id + QStringLiteral(".png"), bytes}};
        m_album.append(id);
        m_library->setAlbum(PhotoSmartAlbum::screenshots, m_album);
    }

    // Returns a model that has finished its first load. The clock is set before anything is
    // loaded, so no result depends on the real date.
    std::unique_ptr<ScreenshotReviewModel> loaded()
    {
        auto model = std::make_unique<ScreenshotReviewModel>(m_library, m_settings.get());
        model->setClock([] { return localAt(2026, 3, 31); });
        model->refreshCount();
        settleScreenshotJobs();
        return model;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::shared_ptr<FakePhotoLibrary> m_library;
    QStringList m_album;
};

TEST_F(ScreenshotReviewModelTest, LoadsNewestFirstAndGroupsByMonthWithUndatedLast)
{
    addShot(QStringLiteral("feb"), localAt(2026, 2, 10), 1000);
    addShot(QStringLiteral("undated"), std::nullopt, 1000);
    addShot(QStringLiteral("mar-late"), localAt(2026, 3, 20), 1000);
    addShot(QStringLiteral("mar-early"), localAt(2026, 3, 2), 1000);
    // Newer than the screenshots but outside the album: a count of 4 shows that the album is the
    // source and not the whole library.
    m_library->addPhoto(QStringLiteral("not-a-screenshot"), localAt(2026, 3, 21));
    auto model = loaded();
    EXPECT_EQ(model->state().screenshotCount, 4);
    EXPECT_EQ(photoIDs(model->state().candidates), (QStringList{"mar-late", "mar-early", "feb", "undated"}));
    const QList<PhotoLibraryMonthGroup> groups = model->monthGroups();
    // March, February and the undated screenshot form one group each, newest first.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].candidates.size(), 2);
    EXPECT_EQ(groups[2].candidates.first().id, QStringLiteral("undated"));

    // The limit is noon on March 1, so February 10 drops out, and so does the undated screenshot,
    // whose age is unknown.
    model->setTimeFilter(ScreenshotTimeFilter::past30Days);
    EXPECT_EQ(photoIDs(model->filteredCandidates()), (QStringList{"mar-late", "mar-early"}));
}

TEST_F(ScreenshotReviewModelTest, MissingAlbumReadsAsNoScreenshots)
{
    // No addShot() call means the album is never set in the fake. The missing album must give an
    // empty list and not fall back to the library's photos.
    m_library->addPhoto(QStringLiteral("photo"), localAt(2026, 3, 1));
    auto model = loaded();
    EXPECT_EQ(model->state().screenshotCount, 0);
    EXPECT_TRUE(model->state().candidates.isEmpty());
}

TEST_F(ScreenshotReviewModelTest, MonthDeletionConfirmsAndReportsThatMonthsSize)
{
    addShot(QStringLiteral("mar-1"), localAt(2026, 3, 20), 1'000'000);
    addShot(QStringLiteral("mar-2"), localAt(2026, 3, 10), 2'000'000);
    addShot(QStringLiteral("jan-1"), localAt(2026, 1, 10), 40'000'000);
    auto model = loaded();
    for (const char* id : {"mar-1", "mar-2", "jan-1"})
        model->toggle(QString::fromLatin1(id));
    // Sizes are measured in the background, so the sum of 1, 2 and 40 million bytes can be read
    // only after this.
    settleScreenshotJobs();
    EXPECT_EQ(model->state().estimatedBytes, 43'000'000);

    const PhotoLibraryMonthGroup march = model->monthGroups().first();
    // The target is the month's own two screenshots, although January's is selected too. Its size
    // is measured separately: 1,000,000 + 2,000,000.
    model->askToDeleteMonth(march);
    settleScreenshotJobs();
    ASSERT_TRUE(model->state().deleteTarget);
    EXPECT_EQ(model->state().deleteTarget->kind, PhotoLibraryDeleteTarget::Kind::group);
    EXPECT_EQ(model->state().deleteTarget->ids.size(), 2);
    EXPECT_EQ(model->state().targetBytes, 3'000'000); // the month's own, not the whole selection's

    model->executeDelete();
    // Covers both the deletion and the new measurement of the remaining selection.
    settleScreenshotJobs();
    EXPECT_EQ(model->state().lastDeletedCount, 2);
    EXPECT_EQ(model->state().lastDeletedBytes, 3'000'000);
    EXPECT_TRUE(model->state().showSafeDeleteBanner);
    // Only the deleted ids leave the selection; the January screenshot was not part of the target.
    EXPECT_EQ(model->state().selectedIDs, QSet<QString>{"jan-1"});
    EXPECT_EQ(model->state().estimatedBytes, 40'000'000); // what stays selected, measured again
    EXPECT_EQ(photoIDs(model->state().candidates), QStringList{"jan-1"});
}

TEST_F(ScreenshotReviewModelTest, SelectionHiddenByTheFilterIsNamedBeforeDeletion)
{
    addShot(QStringLiteral("recent"), localAt(2026, 3, 25), 1000);
    addShot(QStringLiteral("old-1"), localAt(2025, 6, 1), 1000);
    addShot(QStringLiteral("old-2"), localAt(2024, 6, 1), 1000);
    auto model = loaded();
    // No filter has been chosen yet, so this selects all three screenshots.
    model->selectFiltered();
    model->setTimeFilter(ScreenshotTimeFilter::past30Days);
    EXPECT_EQ(model->state().selectedIDs.size(), 3); // a filter change keeps the selection
    // With the limit at March 1, 2026, the two old screenshots are no longer listed but remain
    // selected. Deleting everything would take them too, as the target of 3 ids below shows, so
    // the model has to count them for the user.
    EXPECT_EQ(model->hiddenSelectedCount(), 2);
    model->askToDeleteAll();
    ASSERT_TRUE(model->state().deleteTarget);
    EXPECT_EQ(model->state().deleteTarget->ids.size(), 3);

    // Select-all under the filter replaces the selection with what the filter shows.
    model->cancelDelete();
    model->selectFiltered();
    EXPECT_EQ(model->state().selectedIDs, QSet<QString>{"recent"});
    EXPECT_EQ(model->hiddenSelectedCount(), 0);
}

TEST_F(ScreenshotReviewModelTest, MonthToggleAndFailedDeletion)
{
    addShot(QStringLiteral("a"), localAt(2026, 3, 20), 1000);
    addShot(QStringLiteral("b"), localAt(2026, 3, 10), 1000);
    addShot(QStringLiteral("c"), localAt(2026, 2, 10), 1000);
    auto model = loaded();
    model->toggle(QStringLiteral("c"));
    const PhotoLibraryMonthGroup march = model->monthGroups().first();
    // No March screenshot is selected yet, so the toggle adds both, next to February's.
    model->toggleMonth(march);
    EXPECT_EQ(model->state().selectedIDs.size(), 3);
    // With "a" taken out, March is partly selected. The next month toggle clears such a month
    // instead of completing it, so "b" leaves and "c" stays.
    model->toggle(QStringLiteral("a"));
    model->toggleMonth(march); // "reset": only this month's screenshots leave
    EXPECT_EQ(model->state().selectedIDs, QSet<QString>{"c"});
    settleScreenshotJobs();

    // The library reports failure without giving a reason, so the model has to supply an error
    // itself. Selection and list stay as they were, which lets the user try again.
    m_library->setDeletionOutcome(FakePhotoLibrary::DeletionOutcome::failureWithoutError);
    model->askToDeleteAll();
    model->executeDelete();
    settleScreenshotJobs();
    ASSERT_TRUE(model->state().error);
    EXPECT_EQ(model->state().error->errorCase(), ProcessingError::Case::UnableToWrite);
    EXPECT_EQ(model->state().selectedIDs, QSet<QString>{"c"});
    EXPECT_EQ(model->state().candidates.size(), 3);
    EXPECT_FALSE(model->state().showSafeDeleteBanner);

    // Emptying the selection ends measuring at once.
    model->clearSelection();
    // Read without settling the jobs first: the flag and the size must change within the call, not
    // when a running measurement ends.
    EXPECT_FALSE(model->state().isMeasuringSelectedSize);
    EXPECT_EQ(model->state().estimatedBytes, 0);
}

// Calls the selection function directly on asset lists, without a library or background jobs.
TEST(HighResolutionPhotoModelTest, TwelveMegapixelBoundaryCapAndOrder)
{
    const QDateTime base = localAt(2026, 3, 1);
    // The age in minutes spaces the dates out, so the lists below can be written newest first, the
    // order in which a library fetch would hand them over.
    auto image = [&](const QString& id, int width, int height, int minutesOld) {
        PhotoAsset asset;
        asset.localIdentifier = id;
        asset.mediaType = PhotoAssetMediaType::image;
        asset.pixelWidth = width;
        asset.pixelHeight = height;
        asset.creationDate = base.addSecs(-60 * minutesOld);
        return asset;
    };
    // 4000 * 3000 = 12,000,000 just qualifies and 3999 * 3000 = 11,997,000 does not. Two negative
    // sides multiply to a positive 25,000,000, so the signs need a check of their own. The twins
    // tie at 24,000,000 and keep their input order. The huge photo's 40,000,000,000 pixels do not
    // fit in 32 bits, so a narrow product would misplace it.
    QList<PhotoAsset> newest{
        image(QStringLiteral("exact"), 4000, 3000, 0),    image(QStringLiteral("below"), 3999, 3000, 1),
        image(QStringLiteral("no-width"), 0, 90000, 2),   image(QStringLiteral("negative"), -5000, -5000, 3),
        image(QStringLiteral("twin-new"), 6000, 4000, 4), image(QStringLiteral("twin-old"), 4000, 6000, 5),
        image(QStringLiteral("huge"), 200000, 200000, 6)};
    EXPECT_EQ(photoIDs(HighResolutionPhotoModel::candidatesAmong(newest)),
              (QStringList{"huge", "twin-new", "twin-old", "exact"}));

    // 250 qualifying among the newest 500 give the 200 largest; one beyond the 500 is never seen.
    QList<PhotoAsset> many;
    // Among the first 250, width grows with the index, so the oldest are the largest. Sorted by
    // size and cut to 200, the list runs from 249 down to 50.
    for (int i = 0; i < 500; ++i)
        many.append(i < 250 ? image(QString::number(i), 4000 + i, 3000, i) : image(QString::number(i), 100, 100, i));
    // At index 500 this is the 501st photo. Its 50,000,000 pixels would put it first if the scan
    // read that far.
    many.append(image(QStringLiteral("older-50mp"), 8000, 6250, 600));
    const QList<HighResolutionPhoto> listed = HighResolutionPhotoModel::candidatesAmong(many);
    EXPECT_EQ(listed.size(), 200);
    EXPECT_EQ(listed.first().id, QStringLiteral("249"));
    EXPECT_EQ(listed.last().id, QStringLiteral("50"));
}

TEST_F(ScreenshotReviewModelTest, HighResolutionDeletionFailureIsShownAndSuccessRefetches)
{
    // The larger photo is the older one, so the expected order can come only from the pixel count,
    // not from the date.
    m_library->addPhoto(QStringLiteral("big"), localAt(2026, 3, 2), 128, {4000, 3000});
    m_library->addPhoto(QStringLiteral("bigger"), localAt(2026, 3, 1), 128, {8000, 6000});
    m_library->addPhoto(QStringLiteral("small"), localAt(2026, 3, 3), 128, {640, 480});
    HighResolutionPhotoModel model(m_library, m_settings.get());
    model.refreshCandidates();
    settleScreenshotJobs();
    EXPECT_EQ(model.state().scannedCount, 3);
    EXPECT_EQ(photoIDs(model.state().candidates), (QStringList{"bigger", "big"}));

    model.selectAll();
    // Leaves just "bigger" selected, so that "big" can show later that unselected photos survive.
    model.toggle(QStringLiteral("big"));
    m_library->setDeletionOutcome(FakePhotoLibrary::DeletionOutcome::failureWithError);
    model.askToDelete();
    model.deleteSelected();
    settleScreenshotJobs();
    ASSERT_TRUE(model.state().error);
    EXPECT_FALSE(model.state().isDeleting);
    // The failed attempt keeps the selection, so the second attempt below needs no new choice.
    EXPECT_EQ(model.state().selectedIDs, QSet<QString>{"bigger"});

    model.dismissError();
    m_library->setDeletionOutcome(FakePhotoLibrary::DeletionOutcome::success);
    model.askToDelete();
    model.deleteSelected();
    settleScreenshotJobs();
    EXPECT_FALSE(model.state().error);
    EXPECT_TRUE(model.state().selectedIDs.isEmpty());
    // The list has been read again after the deletion and no longer holds the deleted photo.
    EXPECT_EQ(photoIDs(model.state().candidates), QStringList{"big"});
}

} // namespace
