/*
 * Turns an age filter into a cut-off date and keeps the screenshots on the wanted side of it. The
 * caller supplies the current time, so the same input gives the same list.
 */
#include "Features/Organization/PhotoLibrary/ScreenshotTimeFilter.h"

namespace {
} // namespace

std::optional<QDateTime> ScreenshotTimeFilters::cutoff(ScreenshotTimeFilter filter, const QDateTime& now)
{
    QDateTime result;
    switch (filter) {
    case ScreenshotTimeFilter::all:
        return std::nullopt;
    case ScreenshotTimeFilter::past30Days:
        result = now.addDays(-30);
        break;
    case ScreenshotTimeFilter::over3Months:
        result = now.addMonths(-3);
        break;
    case ScreenshotTimeFilter::over1Year:
        result = now.addYears(-1);
        break;
    }
    // Date arithmetic on an invalid now stays invalid, and apply() then treats it like no filter.
    if (!result.isValid())
        return std::nullopt;
    return result;
}

QList<HighResolutionPhoto> ScreenshotTimeFilters::apply(ScreenshotTimeFilter filter,
                                                        const QList<HighResolutionPhoto>& photos, const QDateTime& now)
{
    const std::optional<QDateTime> limit = cutoff(filter, now);
    // No filter, or a date the calendar cannot form: every screenshot.
    if (!limit)
        return photos;
    QList<HighResolutionPhoto> kept;
    for (const HighResolutionPhoto& photo : photos) {
        const bool dated = photo.creationDate && photo.creationDate->isValid();
        // With now at 31 March 12:00 the 30-day limit is 1 March 12:00, and a photo taken exactly
        // then stays. An undated photo fails this test but passes both older filters.
        const bool keep = filter == ScreenshotTimeFilter::past30Days ? dated && *photo.creationDate >= *limit
                                                                     : !dated || *photo.creationDate < *limit;
        if (keep)
            kept.append(photo);
    }
    return kept;
}
