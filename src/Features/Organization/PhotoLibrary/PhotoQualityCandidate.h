#pragma once

#include "Core/Models/RawValue.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The label every quality score carries. A fixed label, not a verdict worked out per photo;
// its raw value is the stored form and must not change.
enum class PhotoQualityRecommendation { checkSuggested };

struct PhotoQualityRecommendations : EnumRawValues<PhotoQualityRecommendations, PhotoQualityRecommendation> {
    // Stored raw values: the same in every language.
    static constexpr EnumText<PhotoQualityRecommendation> rawValues[] = {
        {PhotoQualityRecommendation::checkSuggested, u"建议检查"},
    };
};

// The measurements of one photo.
struct PhotoQualityScore {
    double sharpness = 0;              // resolution-weighted, 0 for a flat image, at most 1 (PhotoSharpness)
    double exposure = 0;               // share of clipped pixels; 1 for a nearly all black or white image
    std::optional<double> faceQuality; // largest face as a fraction of the image; absent without a face
    PhotoQualityRecommendation recommendation = PhotoQualityRecommendation::checkSuggested;
    // False for a picture with too little texture to judge its focus (its sharpness is then 0).
    // Stored as "judged": false only then, so older records read as judged.
    bool judged = true;

    QJsonObject toJson() const;
    // Nothing when a required key is missing or any value has the wrong form.
    static std::optional<PhotoQualityScore> fromJson(const QJsonValue& value);

    bool operator==(const PhotoQualityScore&) const = default;
};

// One scored photo as the review screens list it; `assetID` is its identity in lists.
struct PhotoQualityCandidate {
    QString assetID;
    PhotoQualityScore score;
    std::optional<QDateTime> creationDate;
    qint64 byteCount = 0; // 0 when not measured

    const QString& id() const { return assetID; }

    QJsonObject toJson() const;
    // Nothing when a required key is missing or any value has the wrong form.
    static std::optional<PhotoQualityCandidate> fromJson(const QJsonValue& value);

    bool operator==(const PhotoQualityCandidate&) const = default;
};
