#pragma once

#include "Features/Organization/PhotoLibrary/ImagePerceptualHash.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One photo as the near-duplicate grouping sees it.
struct SimilarityCandidate {
    QString id;
    std::optional<QDateTime> creationDate;
    qint64 byteCount = 0;
    std::optional<ImagePerceptualHash::Fingerprint> fingerprint;

    bool operator==(const SimilarityCandidate&) const = default;
};

// Near-duplicates; the first member is the seed, the oldest photo, which is the one kept.
struct SimilarityGroup {
    QList<SimilarityCandidate> candidates;

    // Bytes freed when every member but the seed goes; unmeasured (negative) sizes count 0.
    qint64 reclaimableBytes() const;

    bool operator==(const SimilarityGroup&) const = default;
};

namespace SimilarPhotoGrouping {

// Groups photos whose fingerprints differ in at most maximumDistance bits from a seed taken
// at most maximumTimeInterval seconds before them (both limits inclusive). Groups with the
// most reclaimable bytes come first; equal ones stay oldest seed first.
QList<SimilarityGroup> similarGroups(const QList<SimilarityCandidate>& candidates, qint64 maximumDistance,
                                     double maximumTimeInterval);

} // namespace SimilarPhotoGrouping
