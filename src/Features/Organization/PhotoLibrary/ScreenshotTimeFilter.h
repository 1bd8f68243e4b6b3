#pragma once

#include "Features/Organization/PhotoLibrary/HighResolutionPhoto.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The age filter of the screenshot review. The raw values are also the keys of the segment titles.
enum class ScreenshotTimeFilter { all, past30Days, over3Months, over1Year };

namespace ScreenshotTimeFilters {
inline constexpr std::array<ScreenshotTimeFilter, 4> allCases{
    ScreenshotTimeFilter::all, ScreenshotTimeFilter::past30Days, ScreenshotTimeFilter::over3Months,
    ScreenshotTimeFilter::over1Year};

QString rawValue(ScreenshotTimeFilter filter);
std::optional<ScreenshotTimeFilter> fromRawValue(const QString& raw);

// The cut-off by the calendar from `now` in its own time zone (30 days, 3 months or 1 year
// back; a day that the shorter month lacks is its last day); none for `all`.
std::optional<QDateTime> cutoff(ScreenshotTimeFilter filter, const QDateTime& now);
// The photos the filter keeps, in their order: the last 30 days from the cut-off on; the older
// ones strictly before it. A photo without a date counts as the distant past.
QList<HighResolutionPhoto> apply(ScreenshotTimeFilter filter, const QList<HighResolutionPhoto>& photos,
                                 const QDateTime& now);
} // namespace ScreenshotTimeFilters
