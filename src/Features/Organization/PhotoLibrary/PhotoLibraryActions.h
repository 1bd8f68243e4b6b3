#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QFuture>
#include <QSet>
#include <QString>

#include <memory>

// The only way the program removes anything from the photo library. Screens ask the user in
// their own confirmation dialog first; the library then moves the assets to its Recently
// Deleted place, from where the user can restore them. A deletion writes no history record.
namespace PhotoLibraryActions {

// Deletes the assets that still exist among `ids` in one change (none found: nothing happens).
// Throws the library's error unchanged, or ProcessingError::unableToWrite when it failed
// without one. Afterwards the deleted photos are dropped from every saved scan result, so
// they do not come back in a review list. `toolID` names the asking screen; the deletion
// does not depend on it. Returns the ids that were deleted (those that still existed).
// Blocks: call it off the GUI thread.
QSet<QString> deleteAssetsAndWait(const QSet<QString>& ids, const QString& toolID,
                                  const std::shared_ptr<PhotoLibrary>& library = nullptr,
                                  PhotoLibraryScanProgressStore* store = nullptr);

// The same on a background thread. The future carries the error; `rethrowFailure` gives
// it back as thrown.
QFuture<void> deleteAssets(const QSet<QString>& ids, const QString& toolID);

// Rethrows the error a finished deletion ended with (the original exception, not a wrapper).
void rethrowFailure(const QFuture<void>& future);

} // namespace PhotoLibraryActions
