/*
 * Checks the numbers behind the photo overview against a scripted library: totals, recent items,
 * one count per scene, and the badge style a count leads to. The tests pass their own "now" to
 * fetchCounts(), so results do not depend on the day they run. A scene count is optional
 * throughout: no value means that nothing is known yet, which is kept apart from a known 0.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryOverviewCounts.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"
#include "Support/FakePhotoLibrary.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A fixed zone with daylight saving, so the calendar cases come out the same whatever zone the
// machine is set to.
const QTimeZone kBerlin(QByteArrayLiteral("Europe/Berlin"));

} // namespace

TEST(PhotoLibraryOverviewCounts, CountsPhotosVideosRecentItemsAndSceneSources)
{
    auto library = std::make_shared<FakePhotoLibrary>();
    const QDateTime now(QDate(2024, 6, 20), QTime(15, 0), kBerlin);
    // Eight photos, 200 to 207 days old; with the undated one and yesterday's they make the 10
    // photos expected below.
    for (int i = 0; i < 8; ++i)
        library->addPhoto(QStringLiteral("old-photo-%1").arg(i), now.addDays(-200 - i));
    library->addPhoto(QStringLiteral("undated"), std::nullopt);
    library->addPhoto(QStringLiteral("yesterday"), now.addDays(-1));
    // At 29 days this is inside the 30 day window, so it and yesterday's photo are the 2 recent
    // items. The other two videos, 40 and 90 days old, are outside.
    library->addVideo(QStringLiteral("recent-video"), now.addDays(-29), 3);
    library->addVideo(QStringLiteral("long-video"), now.addDays(-40), 120);
    library->addVideo(QStringLiteral("recording"), now.addDays(-90), 30);
    library->setAlbum(PhotoSmartAlbum::screenRecordings, QStringList{QStringLiteral("recording")});
    library->setAlbum(PhotoSmartAlbum::screenshots,
                      QStringList{QStringLiteral("old-photo-0"), QStringLiteral("old-photo-1")});
    library->setAlbum(PhotoSmartAlbum::selfPortraits, std::nullopt); // no such album

    const PhotoLibraryAssetLoader loader(library);
    const PhotoLibraryOverviewCounts counts = PhotoLibraryOverview::fetchCounts(*library, loader, now);

    EXPECT_EQ(counts.photoCount, 10);
    EXPECT_EQ(counts.videoCount, 3);
    EXPECT_EQ(counts.recentCount, 2) << "the undated photo is not recent";
    ASSERT_EQ(counts.sceneCounts.size(), 6u);
    EXPECT_EQ(counts.sceneCount(AlbumSceneFilter::screenRecordings), 1);
    EXPECT_EQ(counts.sceneCount(AlbumSceneFilter::shortVideos), 3) << "every video, whatever its length";
    EXPECT_EQ(counts.sceneCount(AlbumSceneFilter::qrCodes), std::nullopt);
    EXPECT_EQ(counts.sceneCount(AlbumSceneFilter::documents), std::nullopt);
    // An album that does not exist counts as 0 here, unlike the QR code and document scenes above,
    // which have no value at all.
    EXPECT_EQ(counts.sceneCount(AlbumSceneFilter::selfies), 0);
    // Both screenshots are at least 200 days old, so a count limited by date would give 0.
    EXPECT_EQ(counts.sceneCount(AlbumSceneFilter::recentScreenshots), 2) << "the whole album, not 30 days of it";
}

TEST(PhotoLibraryOverviewCounts, RecentItemsBeginThirtyCalendarDaysAgo)
{
    // Without zone data for Berlin the dates below would mean nothing, so the test stops here
    // instead of failing case by case.
    ASSERT_TRUE(kBerlin.isValid());
    struct Case {
        const char* name;
        QDateTime now;
        qint64 secondsAgo;
        bool counted;
    };
    const QDateTime summer(QDate(2024, 6, 20), QTime(15, 0), kBerlin);
    // Daylight saving began on 31 March 2024: 30 calendar days before 15 April 12:00 CEST is
    // 16 March 12:00 CET, only 29 days and 23 hours earlier.
    const QDateTime afterChange(QDate(2024, 4, 15), QTime(12, 0), kBerlin);
    // A day of exactly 86,400 seconds, which is not a calendar day when the clock changes. For
    // afterChange the boundary lies 30 * 86400 - 3600 = 2,588,400 seconds back and is itself still
    // recent; one second more, 2,588,401, is too old.
    const qint64 day = 86400;
    const QList<Case> cases{
        {"29 days ago", summer, 29 * day, true},
        {"exactly 30 days ago", summer, 30 * day, true},
        {"30 days and 1 hour ago", summer, 30 * day + 3600, false},
        {"at the calendar boundary across a clock change", afterChange, 30 * day - 3600, true},
        {"a second before it", afterChange, 30 * day - 3599, false},
        {"30 x 24 hours before, across a clock change", afterChange, 30 * day, false},
    };
    for (const Case& c : cases) {
        // A new library for each case holds just the one photo, so recentCount can only be 1 or 0.
        auto library = std::make_shared<FakePhotoLibrary>();
        library->addPhoto(QStringLiteral("p"), c.now.addSecs(-c.secondsAgo));
        const PhotoLibraryAssetLoader loader(library);
        const PhotoLibraryOverviewCounts counts = PhotoLibraryOverview::fetchCounts(*library, loader, c.now);
        EXPECT_EQ(counts.recentCount, c.counted ? 1 : 0) << c.name;
    }
    EXPECT_EQ(PhotoLibraryOverview::recentSince(afterChange), QDateTime(QDate(2024, 3, 16), QTime(12, 0), kBerlin));
}

TEST(PhotoLibraryOverviewCounts, BadgeStyleFollowsTheCount)
{
    using Style = PhotoLibrarySceneBadgeStyle;
    // Only a missing value is unrecognized. A known count turns positive from 1 upwards, and a
    // negative one is treated like 0.
    const QList<std::pair<std::optional<qint64>, Style>> cases{{std::nullopt, Style::unrecognized},
                                                               {0, Style::empty},
                                                               {-1, Style::empty},
                                                               {1, Style::positive},
                                                               {250000, Style::positive}};
    // The -999 only stands for "no value" in a failure message; it is never passed to
    // badgeStyle().
    for (const auto& [count, style] : cases)
        EXPECT_EQ(PhotoLibraryOverview::badgeStyle(count), style) << (count ? *count : -999);

    PhotoLibraryOverviewCounts counts;
    // An entry that holds no value and a scene with no entry must read the same through
    // sceneCount().
    counts.sceneCounts[AlbumSceneFilter::selfies] = std::nullopt;
    counts.sceneCounts[AlbumSceneFilter::shortVideos] = 4;
    EXPECT_EQ(counts.sceneCount(AlbumSceneFilter::selfies), std::nullopt) << "an entry without a value";
    EXPECT_EQ(counts.sceneCount(AlbumSceneFilter::screenRecordings), std::nullopt) << "no entry";
    EXPECT_EQ(counts.sceneCount(AlbumSceneFilter::shortVideos), 4);
}
