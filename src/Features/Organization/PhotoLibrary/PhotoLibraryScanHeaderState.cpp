/*
 * Turns the scan flag, the stored counts and the current library size into one header state, using
 * nothing but its arguments.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanHeaderState.h"

PhotoLibraryScanHeaderState PhotoLibraryScanHeaderState::resolve(bool isScanning,
                                                                 const PhotoLibraryScanProgress& progress,
                                                                 qint64 currentTotalCount)
{
    PhotoLibraryScanHeaderState state;
    state.totalCount = progress.totalCount;
    state.processedCount = progress.processedCount;
    state.remainingCount = qMax<qint64>(progress.totalCount - progress.processedCount, 0);
    const qint64 added = currentTotalCount - progress.totalCount;

    // The order matters: the last two cases rely on processedCount having reached totalCount. With
    // 120 of 120 processed and 125 items now, added is 5, so the kind is newPhotos and newCount is
    // 5.
    if (isScanning)
        state.kind = Kind::scanning;
    else if (progress.processedCount > 0 && progress.processedCount < progress.totalCount)
        state.kind = Kind::paused;
    else if (progress.processedCount < progress.totalCount)
        state.kind = Kind::notStarted;
    else if (added > 0)
        state.kind = Kind::newPhotos;
    else
        state.kind = Kind::done;

    if (state.kind == Kind::newPhotos)
        state.newCount = added;
    return state;
}
