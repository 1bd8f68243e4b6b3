#include "Features/Organization/PhotoLibrary/PhotoLibraryAnalysisService.h"

#include <limits>

namespace PhotoLibraryAnalysisService {

qint64 totalBytes(const QList<PhotoLibraryCandidate>& candidates)
{
    qint64 total = 0;
    for (const PhotoLibraryCandidate& candidate : candidates) {
        if (candidate.byteCount <= 0)
            continue;
        if (total > std::numeric_limits<qint64>::max() - candidate.byteCount)
            return std::numeric_limits<qint64>::max();
        total += candidate.byteCount;
    }
    return total;
}

} // namespace PhotoLibraryAnalysisService
