/*
 * Pins down the JSON form of a scored photo and what happens when saved results are read back.
 * Candidates are written and compared with literal JSON, then a table of altered objects shows
 * which deviations make reading fail. The last test sends candidates through the scan progress
 * store, where one unreadable element costs the whole saved list. The stored recommendation text
 * is part of the format, so changing it makes earlier results unreadable.
 */
#include "Features/Organization/PhotoLibrary/PhotoQualityCandidate.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Malformed text gives an empty object without an error, so a typo in a row that expects failure
// would go unnoticed: the row would pass for the wrong reason.
QJsonObject parseObject(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// 2001-01-01 00:00:00 UTC plus the given milliseconds.
QDateTime referencePlus(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(978307200000LL + msecs, Qt::UTC);
}

TEST(PhotoQualityCandidateTest, WritesOnlyPresentOptionalsAndRoundTrips)
{
    const PhotoQualityCandidate plain{QStringLiteral("A/1"), {0.02, 0.5, std::nullopt}, std::nullopt, 0};
    // Comparing the whole object proves that a missing date and face leave no key behind, not even
    // a null, while a byte count of 0 is still written.
    EXPECT_EQ(plain.toJson(), parseObject(R"({"assetID":"A/1","byteCount":0,
        "score":{"sharpness":0.02,"exposure":0.5,"recommendation":"建议检查"}})"));
    EXPECT_EQ(PhotoQualityCandidate::fromJson(plain.toJson()), plain);

    // The fractions are exact in binary, so they can be compared without a tolerance. The byte
    // count needs more than 32 bits but stays below 2^53, so a JSON double holds it exactly.
    const PhotoQualityCandidate full{QStringLiteral("B"), {0.125, 0, 0.0625}, referencePlus(-2500), 1234567890123};
    const QJsonObject json = full.toJson();
    // Dates are stored as seconds from the 2001 reference, with fractions; 2500 ms before it
    // becomes -2.5.
    EXPECT_EQ(json.value(QStringLiteral("creationDate")).toDouble(), -2.5);
    EXPECT_EQ(json.value(QStringLiteral("score")).toObject().value(QStringLiteral("faceQuality")).toDouble(), 0.0625);
    EXPECT_EQ(PhotoQualityCandidate::fromJson(json), full);
    EXPECT_EQ(full.id(), u"B");
}

TEST(PhotoQualityCandidateTest, ReadingRules)
{
    // A null optional counts as absent and unknown keys are ignored. A missing required key, a
    // wrong type, even on an optional, a fractional byte count or any other recommendation text
    // rejects the whole candidate.
    const struct {
        const char* json;
        bool readable;
    } rows[] = {
        {R"({"assetID":"x","byteCount":1,"score":{"sharpness":0,"exposure":1,"recommendation":"建议检查"}})", true},
        {R"({"assetID":"x","byteCount":1,"creationDate":null,"extra":[1],
             "score":{"sharpness":0,"exposure":1,"faceQuality":null,"recommendation":"建议检查","more":true}})",
         true},
        {R"({"assetID":"x","byteCount":1,"creationDate":12.25,
             "score":{"sharpness":0,"exposure":1,"faceQuality":0.3,"recommendation":"建议检查"}})",
         true},
        {R"({"assetID":"x","byteCount":1,"score":{"sharpness":0,"exposure":1,"recommendation":"checkSuggested"}})",
         false},
        {R"({"assetID":"x","byteCount":1,"score":{"sharpness":0,"exposure":1,"recommendation":""}})", false},
        {R"({"assetID":"x","byteCount":1,"score":{"sharpness":0,"exposure":1}})", false},
        {R"({"assetID":"x","byteCount":1,"score":{"exposure":1,"recommendation":"建议检查"}})", false},
        {R"({"assetID":"x","byteCount":1,"score":{"sharpness":"0","exposure":1,"recommendation":"建议检查"}})", false},
        {R"({"assetID":"x","byteCount":1,"score":{"sharpness":0,"exposure":1,"faceQuality":"big","recommendation":"建议检查"}})",
         false},
        {R"({"assetID":"x","byteCount":1,"score":"建议检查"})", false},
        {R"({"assetID":"x","byteCount":1})", false},
        {R"({"byteCount":1,"score":{"sharpness":0,"exposure":1,"recommendation":"建议检查"}})", false},
        {R"({"assetID":"x","score":{"sharpness":0,"exposure":1,"recommendation":"建议检查"}})", false},
        {R"({"assetID":"x","byteCount":1.5,"score":{"sharpness":0,"exposure":1,"recommendation":"建议检查"}})", false},
        {R"({"assetID":"x","byteCount":1,"creationDate":"2024",
             "score":{"sharpness":0,"exposure":1,"recommendation":"建议检查"}})",
         false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PhotoQualityCandidate::fromJson(parseObject(row.json)).has_value(), row.readable) << row.json;
    EXPECT_FALSE(PhotoQualityCandidate::fromJson(QJsonValue(QStringLiteral("x"))));
}

TEST(PhotoQualityCandidateTest, RecommendationHasOneRawValue)
{
    EXPECT_EQ(PhotoQualityRecommendations::allCases(), QList{PhotoQualityRecommendation::checkSuggested});
    EXPECT_EQ(PhotoQualityRecommendations::rawValue(PhotoQualityRecommendation::checkSuggested), u"建议检查");
    EXPECT_EQ(PhotoQualityRecommendations::fromRawValue(u"建议检查"), PhotoQualityRecommendation::checkSuggested);
    // The enumerator's name is not accepted in place of the stored text.
    EXPECT_FALSE(PhotoQualityRecommendations::fromRawValue(u"checkSuggested"));
}

TEST(PhotoQualityCandidateTest, ScanStoreKeepsCandidatesAndDropsAnArrayWithOneBadElement)
{
    // Declared before the settings so that it is destroyed after them, and the folder still exists
    // while the settings object closes.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    PhotoLibraryScanProgressStore store(settings);
    const QList<PhotoQualityCandidate> candidates{
        {QStringLiteral("a"), {0.01, 0.2, 0.05}, referencePlus(1000), 10},
        {QStringLiteral("b"), {0.03, 1.0, std::nullopt}, std::nullopt, 0},
    };
    store.saveResult(candidates, PhotoLibraryScanTask::blurryPhotos);
    EXPECT_EQ(store.result<PhotoQualityCandidate>(PhotoLibraryScanTask::blurryPhotos), candidates);

    // The readable element comes first, so returning just the good part of the list would be
    // noticed.
    QJsonArray array{candidates.first().toJson()};
    QJsonObject bad = candidates.last().toJson();
    // QJsonObject hands out nested objects as copies, so the changed score has to be inserted into
    // its parent again to take effect.
    QJsonObject badScore = bad.value(QStringLiteral("score")).toObject();
    badScore.insert(QStringLiteral("recommendation"), QStringLiteral("建议删除"));
    bad.insert(QStringLiteral("score"), badScore);
    array.append(bad);
    // Saves raw JSON under the same task, replacing the good list above; the empty result
    // therefore also shows that the earlier candidates do not come back.
    store.saveResultArray(array, PhotoLibraryScanTask::blurryPhotos);
    EXPECT_FALSE(store.result<PhotoQualityCandidate>(PhotoLibraryScanTask::blurryPhotos));
}

} // namespace
