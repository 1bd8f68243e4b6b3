#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One photo as a resumable scan orders it: the library lists photos newest first by
// creation date, and the identifier tells photos of the same date apart. The sequence is the
// library's number for the photo (PhotoAsset::librarySequence), which grows with the library,
// so progress kept in it holds however the photos are dated.
struct PhotoLibraryScanEntry {
    QString id;
    std::optional<QDateTime> date;
    qint64 sequence = 0;

    bool operator==(const PhotoLibraryScanEntry& other) const = default;
};
