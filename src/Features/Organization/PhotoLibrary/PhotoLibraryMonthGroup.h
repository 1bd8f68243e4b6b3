#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryCandidate.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One month section of a candidate list, newest first. Never persisted.
struct PhotoLibraryMonthGroup {
    QDateTime date; // first instant of the month; the section's identity
    QString title;
    QList<PhotoLibraryCandidate> candidates;

    const QDateTime& id() const { return date; }
    bool operator==(const PhotoLibraryMonthGroup& other) const = default;
};
