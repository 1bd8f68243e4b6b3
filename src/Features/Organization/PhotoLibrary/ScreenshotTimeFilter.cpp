#include "Features/Organization/PhotoLibrary/ScreenshotTimeFilter.h"

#include "Core/Models/RawValue.h"

namespace {
// Raw values that are also the keys of the segment titles.
constexpr EnumText<ScreenshotTimeFilter> filterRawValues[] = {
    {ScreenshotTimeFilter::all, u"全部"},
    {ScreenshotTimeFilter::past30Days, u"近30天"},
    {ScreenshotTimeFilter::over3Months, u"3个月前"},
    {ScreenshotTimeFilter::over1Year, u"1年前"},
};
} // namespace

namespace ScreenshotTimeFilters {

QString rawValue(ScreenshotTimeFilter filter)
{
    return EnumTexts::text(filterRawValues, filter);
}

std::optional<ScreenshotTimeFilter> fromRawValue(const QString& raw)
{
    return EnumTexts::find(filterRawValues, raw);
}

std::optional<QDateTime> cutoff(ScreenshotTimeFilter filter, const QDateTime& now)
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
    if (!result.isValid())
        return std::nullopt;
    return result;
}

QList<HighResolutionPhoto> apply(ScreenshotTimeFilter filter, const QList<HighResolutionPhoto>& photos,
                                 const QDateTime& now)
{
    const std::optional<QDateTime> limit = cutoff(filter, now);
    // No filter, or a date the calendar cannot form: every screenshot.
    if (!limit)
        return photos;
    QList<HighResolutionPhoto> kept;
    for (const HighResolutionPhoto& photo : photos) {
        const bool dated = photo.creationDate && photo.creationDate->isValid();
        const bool keep = filter == ScreenshotTimeFilter::past30Days ? dated && *photo.creationDate >= *limit
                                                                     : !dated || *photo.creationDate < *limit;
        if (keep)
            kept.append(photo);
    }
    return kept;
}

} // namespace ScreenshotTimeFilters
