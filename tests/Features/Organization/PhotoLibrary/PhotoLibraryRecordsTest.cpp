/*
 * Checks the records behind the photo library features: how candidates, scene assets and
 * similar-photo groups are written to JSON and read back, and the sums and membership rules that
 * work on them. Reading yields an optional, so a record that breaks a rule comes back empty
 * instead of half filled. Round trips go from a value through toJson and fromJson to an equal
 * value, and tables of small inputs cover the refusals. The tests share two helpers and no state,
 * so they can run in any order.
 */
#include "Features/Organization/PhotoLibrary/AlbumSceneFilter.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAnalysisService.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryCandidate.h"
#include "Features/Organization/PhotoLibrary/SimilarPhotoGroup.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

QJsonObject parse(const char* text)
{
    // Text that is not a JSON object ends up as an empty object, not an error, so a typo in a
    // literal shows up as missing keys.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

PhotoLibraryCandidate candidate(const QString& id, qint64 bytes)
{
    // The order is id, creation date, byte count, fingerprint, media kind, duration; the date
    // source keeps its default.
    return {id, std::nullopt, bytes, std::nullopt, std::nullopt, 0};
}

} // namespace

TEST(PhotoLibraryRecordsTest, CandidateWithAbsentOptionalsWritesFourKeysAndRoundTrips)
{
    // The fingerprint holds a zero byte and 0xff on purpose: it has to come out as the numbers 0
    // and 255, neither cut short at the zero nor written as -1.
    const PhotoLibraryCandidate plain{
        QStringLiteral("A/1"), std::nullopt, 0, QByteArray::fromHex("0c00ff0304050607"), std::nullopt, 0};
    const QJsonObject json = plain.toJson();
    EXPECT_EQ(json, parse(R"({"id":"A/1","byteCount":0,"fingerprint":[12,0,255,3,4,5,6,7],"duration":0})"));
    EXPECT_EQ(PhotoLibraryCandidate::fromJson(json), plain);

    // 978307200000 ms is the start of 2001 in UTC, the point that stored dates count from in
    // seconds, so adding 1500 ms must be written as 1.5.
    const PhotoLibraryCandidate full{QStringLiteral("B"),
                                     QDateTime::fromMSecsSinceEpoch(978307200000LL + 1500, Qt::UTC),
                                     42,
                                     QByteArray(8, '\x01'),
                                     PhotoMediaKind::video,
                                     3.5};
    EXPECT_EQ(full.toJson().value(QStringLiteral("creationDate")).toDouble(), 1.5);
    EXPECT_EQ(full.toJson().value(QStringLiteral("mediaKind")).toString(), QStringLiteral("视频"));
    EXPECT_EQ(PhotoLibraryCandidate::fromJson(full.toJson()), full);

    // A date that is only the file's time says so, so a resumed scan groups as a fresh one.
    PhotoLibraryCandidate copied = full;
    copied.dateSource = PhotoDateSource::fileTime;
    EXPECT_EQ(copied.toJson().value(QStringLiteral("dateSource")).toString(), QStringLiteral("fileTime"));
    EXPECT_EQ(PhotoLibraryCandidate::fromJson(copied.toJson()), copied);
}

TEST(PhotoLibraryRecordsTest, CandidateReadingRules)
{
    struct Row {
        const char* json;
        bool readable;
    };
    // Id, byte count and duration are required. An optional key may be absent or null and unknown
    // keys are ignored, but an optional key with a bad value refuses the whole record: 256 does
    // not fit a byte, a date must be a number, and the media kind must be the stored Chinese word,
    // so "photo" fails.
    const Row rows[] = {
        {R"({"id":"x","byteCount":1,"duration":0})", true},
        {R"({"id":"x","byteCount":1,"duration":0,"creationDate":null,"mediaKind":null,"extra":5})", true},
        {R"({"id":"x","byteCount":1,"duration":0,"mediaKind":"照片"})", true},
        {R"({"id":"x","byteCount":1,"duration":0,"mediaKind":"photo"})", false},
        {R"({"byteCount":1,"duration":0})", false},
        {R"({"id":"x","duration":0})", false},
        {R"({"id":"x","byteCount":1})", false},
        {R"({"id":"x","byteCount":1.5,"duration":0})", false},
        {R"({"id":"x","byteCount":1,"duration":0,"fingerprint":[256]})", false},
        {R"({"id":"x","byteCount":1,"duration":0,"creationDate":"2024"})", false},
        {R"({"id":"x","byteCount":1,"duration":0,"dateSource":"fileName"})", true},
        {R"({"id":"x","byteCount":1,"duration":0,"dateSource":"guess"})", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PhotoLibraryCandidate::fromJson(parse(row.json)).has_value(), row.readable) << row.json;
}

TEST(PhotoLibraryRecordsTest, SceneAssetReadingRulesAndRoundTrip)
{
    const char* full = R"({"id":"s","creationDate":10,"mediaKind":"视频","duration":2,"byteCount":9,
        "isScreenRecording":true,"isScreenshot":false,"isSelfPortrait":false,"hasQRCode":true,"hasDocumentText":false})";
    const auto asset = AlbumSceneAsset::fromJson(parse(full));
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->mediaKind, PhotoMediaKind::video);
    EXPECT_TRUE(asset->hasQRCode);
    // Both sides are optionals; the assertion above ensures the right one holds a value, so a
    // failed second read cannot pass as equal.
    EXPECT_EQ(AlbumSceneAsset::fromJson(asset->toJson()), asset);

    // The date may be missing, and it must then be left out again when written.
    QJsonObject noDate = parse(full);
    noDate.remove(QStringLiteral("creationDate"));
    const auto undated = AlbumSceneAsset::fromJson(noDate);
    ASSERT_TRUE(undated);
    EXPECT_FALSE(undated->creationDate);
    EXPECT_FALSE(undated->toJson().contains(QStringLiteral("creationDate")));

    // The detection flags are required, unlike the date: without one the asset cannot be read,
    // rather than being taken as false.
    QJsonObject noQR = parse(full);
    noQR.remove(QStringLiteral("hasQRCode"));
    EXPECT_FALSE(AlbumSceneAsset::fromJson(noQR));
}

TEST(PhotoLibraryRecordsTest, TotalsAndGroupIdentity)
{
    EXPECT_EQ(PhotoLibraryAnalysisService::totalBytes({}), 0);
    // A negative size counts as zero: 5 + 0 + 3 = 8, where a plain sum would give 1.
    EXPECT_EQ(PhotoLibraryAnalysisService::totalBytes({candidate("a", 5), candidate("b", -7), candidate("c", 3)}), 8);

    EXPECT_EQ(SimilarPhotoGroup{}.id(), QString());
    EXPECT_EQ((SimilarPhotoGroup{{candidate("a", 100)}}).id(), u"a");
    EXPECT_EQ((SimilarPhotoGroup{{candidate("a", 100)}}).reclaimableBytes(), 0);
    // The id joins the candidate ids with hyphens in list order. Reclaimable bytes are 20 + 30 =
    // 50, leaving out the 100 of the candidate that is kept; a group of one therefore frees
    // nothing.
    const SimilarPhotoGroup group{{candidate("a", 100), candidate("b", 20), candidate("c", 30)}};
    EXPECT_EQ(group.id(), u"a-b-c");
    EXPECT_EQ(group.reclaimableBytes(), 50);
    EXPECT_EQ(SimilarPhotoGroup::fromJson(group.toJson()), group);
    // The inner candidate lacks its byte count and duration, and one unreadable candidate makes
    // the whole group unreadable.
    EXPECT_FALSE(SimilarPhotoGroup::fromJson(parse(R"({"candidates":[{"id":"x"}]})")));
}

TEST(PhotoLibraryRecordsTest, SceneRules)
{
    // A fixed clock makes the age limit exact to the second.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    auto asset = [](PhotoMediaKind kind, double duration) {
        return AlbumSceneAsset{QStringLiteral("x"), std::nullopt, kind, duration, 0, false, false, false, false, false};
    };
    struct Row {
        AlbumSceneAsset asset;
        AlbumSceneFilter scene;
        bool member;
    };
    // The limit is 30 days, 30 * 86400 = 2592000 seconds, and a screenshot of exactly that age
    // still belongs. The variants below are copies that change what is under test, so they must be
    // taken after the flag and date are set.
    AlbumSceneAsset screenshotAtLimit = asset(PhotoMediaKind::photo, 0);
    screenshotAtLimit.isScreenshot = true;
    screenshotAtLimit.creationDate = now.addSecs(-2592000);
    AlbumSceneAsset screenshotTooOld = screenshotAtLimit;
    screenshotTooOld.creationDate = now.addSecs(-2592001);
    AlbumSceneAsset screenshotUndated = screenshotAtLimit;
    screenshotUndated.creationDate.reset();
    // Only a day old, so the missing flag is the one thing that can keep it out.
    AlbumSceneAsset notScreenshot = screenshotAtLimit;
    notScreenshot.isScreenshot = false;
    notScreenshot.creationDate = now.addDays(-1);
    // Five seconds is still short and 5.01 is not; a video of length zero is left out, as is a
    // photo even when it carries a duration.
    const Row rows[] = {
        {asset(PhotoMediaKind::video, 5.0), AlbumSceneFilter::shortVideos, true},
        {asset(PhotoMediaKind::video, 5.01), AlbumSceneFilter::shortVideos, false},
        {asset(PhotoMediaKind::video, 0), AlbumSceneFilter::shortVideos, false},
        {asset(PhotoMediaKind::photo, 2), AlbumSceneFilter::shortVideos, false},
        {screenshotAtLimit, AlbumSceneFilter::recentScreenshots, true},
        {screenshotTooOld, AlbumSceneFilter::recentScreenshots, false},
        {screenshotUndated, AlbumSceneFilter::recentScreenshots, false},
        {notScreenshot, AlbumSceneFilter::recentScreenshots, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(AlbumSceneFilters::filter(row.scene, {row.asset}, now).size(), row.member ? 1 : 0)
            << AlbumSceneFilters::rawValue(row.scene).toStdString() << " " << row.asset.duration;
    }
}
