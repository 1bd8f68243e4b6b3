/*
 * Turns photo scores and candidates into JSON objects and back. A candidate nests its score under
 * one key, so reading a candidate also runs the score's reader and fails when that does. Writing
 * and reading share one set of keys: if a key's text changes, records already stored are rejected
 * where the key is required, and silently lose the value where it is optional.
 */
#include "Features/Organization/PhotoLibrary/PhotoQualityCandidate.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryJson.h"

namespace {
const QString qualityKeySharpness = QStringLiteral("sharpness");
const QString qualityKeyExposure = QStringLiteral("exposure");
const QString qualityKeyFaceQuality = QStringLiteral("faceQuality");
const QString qualityKeyJudged = QStringLiteral("judged");
const QString qualityKeyRecommendation = QStringLiteral("recommendation");
const QString qualityKeyAssetID = QStringLiteral("assetID");
const QString qualityKeyScore = QStringLiteral("score");
const QString qualityKeyDate = QStringLiteral("creationDate");
const QString qualityKeyBytes = QStringLiteral("byteCount");

} // namespace

QJsonObject PhotoQualityScore::toJson() const
{
    QJsonObject object;
    object.insert(qualityKeySharpness, sharpness);
    object.insert(qualityKeyExposure, exposure);
    // Without a face the key is left out, which keeps "no face" distinct from a measured 0.
    if (faceQuality)
        object.insert(qualityKeyFaceQuality, *faceQuality);
    object.insert(qualityKeyRecommendation, PhotoQualityRecommendations::rawValue(recommendation));
    if (!judged)
        object.insert(qualityKeyJudged, false);
    return object;
}

std::optional<PhotoQualityScore> PhotoQualityScore::fromJson(const QJsonValue& value)
{
    using namespace PhotoLibraryJson;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto sharpness = readDouble(object.value(qualityKeySharpness));
    const auto exposure = readDouble(object.value(qualityKeyExposure));
    const auto rawRecommendation = readString(object.value(qualityKeyRecommendation));
    const auto recommendation =
        rawRecommendation ? PhotoQualityRecommendations::fromRawValue(*rawRecommendation) : std::nullopt;
    if (!sharpness || !exposure || !recommendation)
        return std::nullopt;
    // Filled by position, so the order must match the struct's fields. `judged` is not listed and
    // keeps its default of true, which a record without that key relies on.
    PhotoQualityScore score{*sharpness, *exposure, std::nullopt, *recommendation};
    if (!readOptional(object, qualityKeyFaceQuality, score.faceQuality, readDouble))
        return std::nullopt;
    if (!isAbsent(object, qualityKeyJudged)) {
        const QJsonValue judged = object.value(qualityKeyJudged);
        // toBool() gives false for anything that is not a boolean, so without this check a stored
        // 1 would read as unjudged.
        if (!judged.isBool())
            return std::nullopt;
        score.judged = judged.toBool();
    }
    return score;
}

QJsonObject PhotoQualityCandidate::toJson() const
{
    QJsonObject object;
    object.insert(qualityKeyAssetID, assetID);
    object.insert(qualityKeyScore, score.toJson());
    PhotoLibraryJson::insertDate(object, qualityKeyDate, creationDate);
    object.insert(qualityKeyBytes, byteCount);
    return object;
}

std::optional<PhotoQualityCandidate> PhotoQualityCandidate::fromJson(const QJsonValue& value)
{
    using namespace PhotoLibraryJson;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto assetID = readString(object.value(qualityKeyAssetID));
    const auto score = PhotoQualityScore::fromJson(object.value(qualityKeyScore));
    const auto bytes = readInteger(object.value(qualityKeyBytes));
    // The byte count is required although 0 means not measured: toJson() writes it even then.
    if (!assetID || !score || !bytes)
        return std::nullopt;
    PhotoQualityCandidate candidate{*assetID, *score, std::nullopt, *bytes};
    // A missing date leaves the candidate valid; a failed read drops the whole candidate, not just
    // its date.
    if (!readOptional(object, qualityKeyDate, candidate.creationDate, readDate))
        return std::nullopt;
    return candidate;
}
