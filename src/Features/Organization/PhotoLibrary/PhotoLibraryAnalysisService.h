#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryCandidate.h"

#include <QList>

// Shared arithmetic of the photo analyses.
namespace PhotoLibraryAnalysisService {
// Sum of the byte counts; a negative (unmeasured or bogus) count adds nothing. Saturates
// rather than wrapping, so a corrupt record cannot turn the total negative.
qint64 totalBytes(const QList<PhotoLibraryCandidate>& candidates);
} // namespace PhotoLibraryAnalysisService
