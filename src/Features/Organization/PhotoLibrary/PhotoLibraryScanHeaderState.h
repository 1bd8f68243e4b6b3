#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgress.h"

#include <QtGlobal>

// What the header above a review list shows for a resumable scan, decided from the screen's
// scan flag, the stored progress and the number of items the scan would cover now. The
// header itself holds no state: the screen moves it between these by changing its inputs.
struct PhotoLibraryScanHeaderState {
    enum class Kind {
        scanning,   // the screen's scan task is running
        paused,     // part of the library was processed, the rest is waiting
        notStarted, // nothing processed yet
        newPhotos,  // the last scan finished and the library has grown since
        done,       // the last scan finished and nothing was added
    };

    Kind kind = Kind::done;
    qint64 processedCount = 0;
    qint64 totalCount = 0;
    // Items a resume would still process (paused); never negative.
    qint64 remainingCount = 0;
    // Items added since the finished scan (new photos); 0 otherwise.
    qint64 newCount = 0;

    // The first matching state wins: scanning, paused, not started, new photos, done. A
    // progress whose processed count passed the total (the library shrank) counts as
    // finished, never paused.
    static PhotoLibraryScanHeaderState resolve(bool isScanning, const PhotoLibraryScanProgress& progress,
                                               qint64 currentTotalCount);

    // The progress bar of the scanning and paused states: processed out of the total, the
    // maximum kept at 1 or more so an empty scan draws an empty bar.
    double progressValue() const { return double(processedCount); }
    double progressMaximum() const { return double(qMax<qint64>(totalCount, 1)); }

    bool operator==(const PhotoLibraryScanHeaderState&) const = default;
};
