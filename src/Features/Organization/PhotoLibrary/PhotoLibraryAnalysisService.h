#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryCandidate.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryMonthGroup.h"
#include "Features/Organization/PhotoLibrary/SimilarPhotoGroup.h"

#include <QCalendar>
#include <QList>
#include <QTimeZone>

// The pure analyses over photo candidates: byte totals, near-duplicate groups and month sections.
namespace PhotoLibraryAnalysisService {

// Sum of the byte counts; a negative (unmeasured or bogus) count adds nothing. Saturates
// rather than wrapping, so a corrupt record cannot turn the total negative.
qint64 totalBytes(const QList<PhotoLibraryCandidate>& candidates);

// Groups photos whose fingerprints differ in at most maximumDistance bits from a seed taken
// at most maximumTimeInterval seconds before them (both limits inclusive). Candidates without
// a fingerprint never join. A photo without a capture date (undated, or dated only by its file
// time, which says when the file was copied) opens no time window: it is compared by its
// fingerprint alone, with every other photo, and sorts before the dated ones (among such
// photos, by file time). Within a group the seed (the oldest) comes first. Groups with the
// most reclaimable bytes come first; equal ones stay oldest seed first.
QList<SimilarPhotoGroup> similarGroups(const QList<PhotoLibraryCandidate>& candidates, qint64 maximumDistance,
                                       double maximumTimeInterval);

// The earliest instant any date can stand for: where undated photos sort.
QDateTime distantPast();

// One section per calendar month of the creation date in the given calendar and time zone,
// newest month first, each titled like "2024年3月" ("March 2024" in English) and listing its
// photos newest first.
// Undated photos form the last section, the month of the distant past.
QList<PhotoLibraryMonthGroup> monthGroups(const QList<PhotoLibraryCandidate>& candidates,
                                          const QTimeZone& timeZone = QTimeZone::systemTimeZone(),
                                          const QCalendar& calendar = QCalendar());

} // namespace PhotoLibraryAnalysisService
