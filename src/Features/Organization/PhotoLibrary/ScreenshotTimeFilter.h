#pragma once

#include "Core/Models/RawValue.h"
#include "Features/Organization/PhotoLibrary/HighResolutionPhoto.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The age filter of the screenshot review. The raw values are also the keys of the segment titles.
enum class ScreenshotTimeFilter { all, past30Days, over3Months, over1Year };

struct ScreenshotTimeFilters : EnumRawValues<ScreenshotTimeFilters, ScreenshotTimeFilter> {
    // Raw values that are also the keys of the segment titles.
    static constexpr EnumText<ScreenshotTimeFilter> rawValues[] = {
        {ScreenshotTimeFilter::all, u"全部"},
        {ScreenshotTimeFilter::past30Days, u"近30天"},
        {ScreenshotTimeFilter::over3Months, u"3个月前"},
        {ScreenshotTimeFilter::over1Year, u"1年前"},
    };
    // The cut-off by the calendar from `now` in its own time zone (30 days, 3 months or 1 year
    // back; a day that the shorter month lacks is its last day); none for `all`.
    static std::optional<QDateTime> cutoff(ScreenshotTimeFilter filter, const QDateTime& now);
    // The photos the filter keeps, in their order: the last 30 days from the cut-off on; the older
    // ones strictly before it. A photo without a date counts as the distant past.
    static QList<HighResolutionPhoto> apply(ScreenshotTimeFilter filter, const QList<HighResolutionPhoto>& photos,
                                            const QDateTime& now);
};
