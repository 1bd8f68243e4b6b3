#include "Features/Organization/PhotoLibrary/SimilarPhotoGrouping.h"

#include <algorithm>
#include <limits>

qint64 SimilarityGroup::reclaimableBytes() const
{
    qint64 total = 0;
    for (qsizetype i = 1; i < candidates.size(); ++i) {
        const qint64 bytes = std::max<qint64>(0, candidates[i].byteCount);
        // Saturate rather than wrap: a wrapped sum would reorder groups nonsensically.
        total = bytes > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max()
                                                                    : total + bytes;
    }
    return total;
}

namespace SimilarPhotoGrouping {

QList<SimilarityGroup> similarGroups(const QList<SimilarityCandidate>& candidates, qint64 maximumDistance,
                                     double maximumTimeInterval)
{
    QList<SimilarityCandidate> sorted = candidates;
    // Undated photos sort before every dated one, as if taken in the distant past.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SimilarityCandidate& a, const SimilarityCandidate& b) {
        if (!a.creationDate || !b.creationDate)
            return !a.creationDate && b.creationDate;
        return *a.creationDate < *b.creationDate;
    });
    if (sorted.size() < 2)
        return {};

    QList<bool> marked(sorted.size(), false);
    QList<SimilarityGroup> groups;
    for (qsizetype s = 0; s < sorted.size(); ++s) {
        const SimilarityCandidate& seed = sorted[s];
        if (marked[s] || !seed.fingerprint)
            continue;
        SimilarityGroup group;
        group.candidates.append(seed);
        QList<qsizetype> members;
        for (qsizetype k = s + 1; k < sorted.size(); ++k) {
            if (marked[k])
                continue;
            const SimilarityCandidate& other = sorted[k];
            if (seed.creationDate && other.creationDate) {
                const double seconds = seed.creationDate->msecsTo(*other.creationDate) / 1000.0;
                // Dates only grow from here on, so nothing later can be close enough.
                if (seconds > maximumTimeInterval)
                    break;
            }
            if (!other.fingerprint)
                continue;
            // Compared with the seed only, so a group never drifts away from its seed.
            if (ImagePerceptualHash::hammingDistance(*seed.fingerprint, *other.fingerprint) <= maximumDistance) {
                group.candidates.append(other);
                members.append(k);
            }
        }
        if (group.candidates.size() < 2)
            continue;
        marked[s] = true;
        for (qsizetype k : members)
            marked[k] = true;
        groups.append(group);
    }

    std::stable_sort(groups.begin(), groups.end(), [](const SimilarityGroup& a, const SimilarityGroup& b) {
        return a.reclaimableBytes() > b.reclaimableBytes();
    });
    return groups;
}

} // namespace SimilarPhotoGrouping
