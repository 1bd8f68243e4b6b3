#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryCandidate.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One group of near-duplicate photos; the first candidate is the seed, the oldest photo.
struct SimilarPhotoGroup {
    QList<PhotoLibraryCandidate> candidates;

    // The candidates' identifiers joined with "-": the group's identity in lists.
    QString id() const;
    // Bytes freed when the seed stays and the rest go.
    qint64 reclaimableBytes() const;
    // Members without a capture date (undated, or dated by their file time only): grouped by
    // their content alone.
    qsizetype withoutCaptureDateCount() const;

    QJsonObject toJson() const;
    static std::optional<SimilarPhotoGroup> fromJson(const QJsonValue& value);

    bool operator==(const SimilarPhotoGroup& other) const = default;
};
