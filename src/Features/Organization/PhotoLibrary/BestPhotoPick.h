#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The measurements of one photo that decide which of several near-identical shots to keep.
struct PhotoQualityMeasure {
    double sharpness = 0;
    double exposure = 0;
    std::optional<double> faceQuality; // absent when no face was found

    // Sharper is better; badly exposed or poorly shown faces count against a photo.
    double bestPhotoValue() const;

    bool operator==(const PhotoQualityMeasure&) const = default;
};

// One photo of a near-duplicate group that could still be measured.
struct BestPhotoMeasuredMember {
    QString assetID;
    PhotoQualityMeasure measure;
};

// What the smart pick learned about one near-duplicate group: its candidates in group order
// and those that could be measured (deleted photos and missing thumbnails are left out).
// A failed measurement spoils the whole group's answer.
struct BestPhotoPickGroup {
    QStringList candidateIDs;
    QList<BestPhotoMeasuredMember> measured;
    bool measurementFailed = false;
};

namespace BestPhotoPick {

// Index of the photo to keep; the first of equals wins so that ties favour group order.
std::optional<qsizetype> bestIndex(const QList<PhotoQualityMeasure>& measures);

// The photos to keep, at most one per group; without an answer the group's first
// (oldest) photo stays.
QSet<QString> recommendedSimilarPhotoIDs(const QList<BestPhotoPickGroup>& groups);

} // namespace BestPhotoPick
