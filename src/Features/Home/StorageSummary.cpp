/*
 * Adds up the file sizes of a list of records by category and derives what a storage card draws
 * from them: colours, legend keys, legend entries and bar segments. from() fills the fields in one
 * pass, and size() maps a category back to its field. legendCategories() and segments() both walk
 * categories() and read through size(), so the legend and the bar share one order and one set of
 * figures.
 */
#include "Features/Home/StorageSummary.h"

#include "Core/Models/RawValue.h"
#include "Shared/AppTheme.h"

#include <algorithm>

namespace {
// "All" has no slice of its own: the card counts it with the others.
constexpr EnumText<ProcessedFileCategory> storageLegendKeys[] = {
    {ProcessedFileCategory::Documents, u"recent.filter.documents"},
    {ProcessedFileCategory::Images, u"recent.filter.images"},
    {ProcessedFileCategory::Videos, u"recent.filter.videos"},
    {ProcessedFileCategory::All, u"recent.filter.others"},
    {ProcessedFileCategory::Others, u"recent.filter.others"},
};
} // namespace

StorageSummary StorageSummary::from(const QList<ProcessedItemPtr>& items)
{
    StorageSummary summary;
    for (const ProcessedItemPtr& item : items) {
        const qint64 size = item->fileSize();
        ++summary.count;
        summary.totalFileSize += size;
        switch (item->category()) {
        case ProcessedFileCategory::Documents:
            summary.documentsSize += size;
            break;
        case ProcessedFileCategory::Images:
            summary.imagesSize += size;
            break;
        case ProcessedFileCategory::Videos:
            summary.videosSize += size;
            break;
        // A record filed under All still has to land in a part of the bar, so its bytes go in with
        // Others.
        case ProcessedFileCategory::All:
        case ProcessedFileCategory::Others:
            summary.othersSize += size;
            break;
        }
    }
    return summary;
}

const QList<ProcessedFileCategory>& StorageSummary::categories()
{
    // Built on the first call and kept for the rest of the program, so returning a reference is
    // sound.
    static const QList<ProcessedFileCategory> order = {ProcessedFileCategory::Documents, ProcessedFileCategory::Images,
                                                       ProcessedFileCategory::Videos, ProcessedFileCategory::Others};
    return order;
}

QColor StorageSummary::color(ProcessedFileCategory category)
{
    switch (category) {
    case ProcessedFileCategory::Documents:
        return AppTheme::systemBlue();
    case ProcessedFileCategory::Images:
        return AppTheme::systemTeal();
    case ProcessedFileCategory::Videos:
        return AppTheme::srgb(88 / 255.0, 86 / 255.0, 214 / 255.0); // system indigo
    case ProcessedFileCategory::All:
    case ProcessedFileCategory::Others:
        return AppTheme::systemOrange();
    }
    // Reached only when no case matched; it gives the same colour as Others.
    return AppTheme::systemOrange();
}

QString StorageSummary::legendKey(ProcessedFileCategory category)
{
    const QString key = EnumTexts::text(storageLegendKeys, category);
    // Falls back to the key of Others, so the caller never gets an empty key.
    return key.isEmpty() ? QStringLiteral("recent.filter.others") : key;
}

qint64 StorageSummary::size(ProcessedFileCategory category) const
{
    // All answers with the grand total here, although from() counts such records under Others.
    switch (category) {
    case ProcessedFileCategory::All:
        return totalFileSize;
    case ProcessedFileCategory::Documents:
        return documentsSize;
    case ProcessedFileCategory::Images:
        return imagesSize;
    case ProcessedFileCategory::Videos:
        return videosSize;
    case ProcessedFileCategory::Others:
        return othersSize;
    }
    return 0;
}

QList<ProcessedFileCategory> StorageSummary::legendCategories() const
{
    QList<ProcessedFileCategory> shown;
    for (ProcessedFileCategory category : categories())
        if (size(category) >= 1)
            shown.append(category);
    return shown;
}

QList<StorageSummary::Segment> StorageSummary::segments(double width) const
{
    QList<Segment> result;
    if (totalFileSize == 0)
        return result;
    const double total = std::max(1.0, double(totalFileSize));
    for (ProcessedFileCategory category : categories()) {
        const double fraction = double(size(category)) / total;
        if (fraction <= 0.005)
            continue;
        // The 2 is the gap the painter leaves after each segment. At width 400 a share of 0.25
        // gives 98, while a share of 0.01 would give 2 and is raised to 4.
        result.append({category, std::max(4.0, fraction * width - 2)});
    }
    return result;
}
