/*
 * Chooses which photo of each near-duplicate group to keep. Each measured photo is reduced to one
 * number, the highest wins, and a group without usable measurements falls back to its first
 * candidate.
 */
#include "Features/Organization/PhotoLibrary/BestPhotoPick.h"

#include <algorithm>

double PhotoQualityMeasure::bestPhotoValue() const
{
    // Only face quality below 0.08 costs anything. Sharpness 0.30, exposure 0.05 and face quality
    // 0.05 give 0.30 - 0.05 - 0.03 = 0.22; no face means no penalty.
    const double facePenalty = faceQuality ? std::max(0.0, 0.08 - *faceQuality) : 0.0;
    return sharpness - exposure - facePenalty;
}

namespace BestPhotoPick {

std::optional<qsizetype> bestIndex(const QList<PhotoQualityMeasure>& measures)
{
    if (measures.isEmpty())
        return std::nullopt;
    qsizetype best = 0;
    double bestValue = measures.first().bestPhotoValue();
    for (qsizetype i = 1; i < measures.size(); ++i) {
        const double value = measures[i].bestPhotoValue();
        if (value > bestValue) {
            best = i;
            bestValue = value;
        }
    }
    return best;
}

QSet<QString> recommendedSimilarPhotoIDs(const QList<BestPhotoPickGroup>& groups)
{
    QSet<QString> keep;
    for (const BestPhotoPickGroup& group : groups) {
        std::optional<qsizetype> best;
        if (!group.measurementFailed) {
            QList<PhotoQualityMeasure> measures;
            measures.reserve(group.measured.size());
            for (const BestPhotoMeasuredMember& member : group.measured)
                measures.append(member.measure);
            // Measures are built in the order of group.measured, so this index is valid there, not
            // in candidateIDs.
            best = bestIndex(measures);
        }
        if (best)
            keep.insert(group.measured[*best].assetID);
        else if (!group.candidateIDs.isEmpty())
            keep.insert(group.candidateIDs.first());
    }
    return keep;
}

} // namespace BestPhotoPick
