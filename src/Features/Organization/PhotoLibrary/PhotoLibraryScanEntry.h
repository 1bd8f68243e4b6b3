#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One photo as a resumable scan orders it: the library lists photos newest first by
// creation date, and the identifier tells photos of the same date apart.
struct PhotoLibraryScanEntry {
    QString id;
    std::optional<QDateTime> date;

    bool operator==(const PhotoLibraryScanEntry& other) const = default;
};
