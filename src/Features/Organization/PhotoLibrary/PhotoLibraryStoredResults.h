#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QSet>
#include <QString>

#include <mutex>

// Keeps saved scan results in step with the library. Saved results name photos by id; a photo
// deleted through the program, or gone from the library since, must not come back in a review
// list. Ids are only looked up in the library, never used as paths.
namespace PhotoLibraryStoredResults {

// Held while a saved result is read, changed and written back (here, and by a scan saving a
// window), so a deletion's pruning and a scan's save never interleave and lose each other's change.
std::mutex& writeMutex();

// Drops the photos from every saved result. A burst left with fewer than two photos goes; one
// that lost its keeper gets a new one by the best-photo rule.
void forgetAssets(PhotoLibraryScanProgressStore& store, const QSet<QString>& ids);

// Drops from one task's saved result the photos the library no longer has, and saves the
// result again when something was dropped. Returns how many photos were dropped. Without
// access to the library nothing is dropped.
qsizetype dropUnresolved(PhotoLibraryScanProgressStore& store, PhotoLibraryScanTask task, const PhotoLibrary& library);

} // namespace PhotoLibraryStoredResults
