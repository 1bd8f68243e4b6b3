#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryScanEntry.h"

#include <QJsonObject>
#include <QList>

#include <optional>

// How far one scan got. The two counts are the long-standing stored form. A count alone
// cannot tell which photos were done once the library grows (new photos arrive at the newest
// end, where the count starts), so progress also remembers the newest and oldest processed
// photo; those keys are optional, and values stored without them stay readable.
struct PhotoLibraryScanProgress {
    qint64 totalCount = 0;
    qint64 processedCount = 0;
    std::optional<PhotoLibraryScanEntry> newestProcessed;
    std::optional<PhotoLibraryScanEntry> oldestProcessed;

    QJsonObject toJson() const;
    // Nothing when either count is missing or not an integer; a malformed marker drops both
    // markers rather than the whole progress, so the counts still resume.
    static std::optional<PhotoLibraryScanProgress> fromJson(const QJsonValue& value);

    // The photos of `current` (newest first) still to scan: the ones newer than everything
    // processed, oldest of them first, then the older ones, newest first. Every photo appears in exactly one
    // of the pending list and the processed span across resumes.
    static QList<PhotoLibraryScanEntry> pendingPhotos(const std::optional<PhotoLibraryScanProgress>& stored,
        const QList<PhotoLibraryScanEntry>& current);
    // The progress to store once `batch` (taken from the pending photos) has been processed.
    static PhotoLibraryScanProgress afterBatch(const std::optional<PhotoLibraryScanProgress>& stored,
        const QList<PhotoLibraryScanEntry>& current, const QList<PhotoLibraryScanEntry>& batch);

    bool operator==(const PhotoLibraryScanProgress& other) const = default;
};
