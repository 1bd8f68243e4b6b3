#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryScanEntry.h"

#include <QJsonObject>
#include <QList>

#include <optional>

// How far one scan got. The two counts are the long-standing stored form and what the header
// shows. Which photos were processed is kept as ranges of the library's sequence numbers:
// photos that join the library later get higher numbers than any range, whatever their dates,
// so each photo is scanned exactly once however the library grows.
//
// Progress stored by earlier builds still reads: the plain counts (the newest photos counted
// as processed), or the counts with the newest and oldest processed photo (every photo dated
// between them counted as processed). The first batch after such a progress writes the
// sequence form.
struct PhotoLibraryScanProgress {
    // Sequence numbers first to last, both included.
    struct SequenceRange {
        qint64 first = 0;
        qint64 last = 0;
        bool operator==(const SequenceRange&) const = default;
    };

    qint64 totalCount = 0;
    qint64 processedCount = 0;
    // Earlier builds' markers: read, never written by a batch.
    std::optional<PhotoLibraryScanEntry> newestProcessed;
    std::optional<PhotoLibraryScanEntry> oldestProcessed;
    // Ascending, apart from each other; absent in progress of the earlier forms.
    std::optional<QList<SequenceRange>> processedSequences = std::nullopt;

    // Stored ranges beyond this many are no progress this program wrote.
    static constexpr qsizetype maximumRangeCount = 1'000'000;

    QJsonObject toJson() const;
    // Nothing when either count is missing or not an integer, when the total is negative, or
    // when the sequence ranges are malformed (out of order, overlapping, not positive, too
    // many): then the scan starts over rather than skip photos. A malformed marker drops both
    // markers rather than the whole progress, so the counts still resume.
    static std::optional<PhotoLibraryScanProgress> fromJson(const QJsonValue& value);

    // The photos of `current` (newest first) still to scan, newest first. Every photo appears
    // in exactly one of the pending list and the processed set across resumes.
    static QList<PhotoLibraryScanEntry> pendingPhotos(const std::optional<PhotoLibraryScanProgress>& stored,
                                                      const QList<PhotoLibraryScanEntry>& current);
    // The progress to store once `batch` (taken from the pending photos) has been processed;
    // with an empty batch, the stored progress as it stands against `current`.
    static PhotoLibraryScanProgress afterBatch(const std::optional<PhotoLibraryScanProgress>& stored,
                                               const QList<PhotoLibraryScanEntry>& current,
                                               const QList<PhotoLibraryScanEntry>& batch);

    bool operator==(const PhotoLibraryScanProgress& other) const = default;
};
