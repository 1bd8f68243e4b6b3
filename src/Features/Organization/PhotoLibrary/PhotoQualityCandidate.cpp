#include "Features/Organization/PhotoLibrary/PhotoQualityCandidate.h"

#include "Core/Localization/AppLocalization.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryJson.h"

namespace {
const QString keySharpness = QStringLiteral("sharpness");
const QString keyExposure = QStringLiteral("exposure");
const QString keyFaceQuality = QStringLiteral("faceQuality");
const QString keyRecommendation = QStringLiteral("recommendation");
const QString keyAssetID = QStringLiteral("assetID");
const QString keyScore = QStringLiteral("score");
const QString keyDate = QStringLiteral("creationDate");
const QString keyBytes = QStringLiteral("byteCount");
} // namespace

namespace PhotoQualityRecommendations {

QList<PhotoQualityRecommendation> allCases()
{
    return {PhotoQualityRecommendation::checkSuggested};
}

QString rawValue(PhotoQualityRecommendation recommendation)
{
    switch (recommendation) {
    case PhotoQualityRecommendation::checkSuggested:
        return L10N_VERBATIM("建议检查");
    }
    return {};
}

std::optional<PhotoQualityRecommendation> fromRawValue(QStringView raw)
{
    for (PhotoQualityRecommendation recommendation : allCases()) {
        if (raw == rawValue(recommendation))
            return recommendation;
    }
    return std::nullopt;
}

} // namespace PhotoQualityRecommendations

QJsonObject PhotoQualityScore::toJson() const
{
    QJsonObject object;
    object.insert(keySharpness, sharpness);
    object.insert(keyExposure, exposure);
    if (faceQuality)
        object.insert(keyFaceQuality, *faceQuality);
    object.insert(keyRecommendation, PhotoQualityRecommendations::rawValue(recommendation));
    return object;
}

std::optional<PhotoQualityScore> PhotoQualityScore::fromJson(const QJsonValue& value)
{
    using namespace PhotoLibraryJson;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto sharpness = readDouble(object.value(keySharpness));
    const auto exposure = readDouble(object.value(keyExposure));
    const auto rawRecommendation = readString(object.value(keyRecommendation));
    const auto recommendation =
        rawRecommendation ? PhotoQualityRecommendations::fromRawValue(*rawRecommendation) : std::nullopt;
    if (!sharpness || !exposure || !recommendation)
        return std::nullopt;
    PhotoQualityScore score{*sharpness, *exposure, std::nullopt, *recommendation};
    if (!isAbsent(object, keyFaceQuality)) {
        score.faceQuality = readDouble(object.value(keyFaceQuality));
        if (!score.faceQuality)
            return std::nullopt;
    }
    return score;
}

QJsonObject PhotoQualityCandidate::toJson() const
{
    QJsonObject object;
    object.insert(keyAssetID, assetID);
    object.insert(keyScore, score.toJson());
    if (creationDate)
        object.insert(keyDate, PhotoLibraryJson::dateValue(*creationDate));
    object.insert(keyBytes, byteCount);
    return object;
}

std::optional<PhotoQualityCandidate> PhotoQualityCandidate::fromJson(const QJsonValue& value)
{
    using namespace PhotoLibraryJson;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto assetID = readString(object.value(keyAssetID));
    const auto score = PhotoQualityScore::fromJson(object.value(keyScore));
    const auto bytes = readInteger(object.value(keyBytes));
    if (!assetID || !score || !bytes)
        return std::nullopt;
    PhotoQualityCandidate candidate{*assetID, *score, std::nullopt, *bytes};
    if (!isAbsent(object, keyDate)) {
        candidate.creationDate = readDate(object.value(keyDate));
        if (!candidate.creationDate)
            return std::nullopt;
    }
    return candidate;
}
