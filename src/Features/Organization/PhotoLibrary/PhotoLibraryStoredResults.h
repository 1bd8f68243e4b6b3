#pragma once

#include "Features/Organization/PhotoLibrary/BurstGrouping.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QSet>
#include <QString>

#include <functional>
#include <mutex>

// Keeps saved scan results in step with the library. Saved results name photos by id; a photo
// deleted through the program, or gone from the library since, must not come back in a review
// list. Ids are only looked up in the library, never used as paths.
namespace PhotoLibraryStoredResults {

// The bursts without the dropped photos: a burst left with fewer than two photos goes; one
// that lost its keeper gets a new one by the best-photo rule. Counts the dropped photos.
QList<BurstPhotoGroup> burstGroupsWithout(const QList<BurstPhotoGroup>& groups,
                                          const std::function<bool(const QString&)>& drop,
                                          qsizetype* dropped = nullptr);

// Held while a saved result is read, changed and written back, so a deletion that drops
// photos and a scan that merges a batch never write over each other. Not recursive.
std::unique_lock<std::mutex> exclusive();

// Drops the photos from every saved result. A burst left with fewer than two photos goes; one
// that lost its keeper gets a new one by the best-photo rule.
void forgetAssets(PhotoLibraryScanProgressStore& store, const QSet<QString>& ids);

// Drops from one task's saved result the photos the library no longer has, and saves the
// result again when something was dropped. Returns how many photos were dropped. Without
// access to the library nothing is dropped.
qsizetype dropUnresolved(PhotoLibraryScanProgressStore& store, PhotoLibraryScanTask task, const PhotoLibrary& library);

} // namespace PhotoLibraryStoredResults
