#include "Features/Home/StorageSummary.h"

#include "Shared/AppTheme.h"

#include <algorithm>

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
    return AppTheme::systemOrange();
}

QString StorageSummary::legendKey(ProcessedFileCategory category)
{
    switch (category) {
    case ProcessedFileCategory::Documents:
        return QStringLiteral("recent.filter.documents");
    case ProcessedFileCategory::Images:
        return QStringLiteral("recent.filter.images");
    case ProcessedFileCategory::Videos:
        return QStringLiteral("recent.filter.videos");
    case ProcessedFileCategory::All:
    case ProcessedFileCategory::Others:
        return QStringLiteral("recent.filter.others");
    }
    return QStringLiteral("recent.filter.others");
}

qint64 StorageSummary::size(ProcessedFileCategory category) const
{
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
        result.append({category, std::max(4.0, fraction * width - 2)});
    }
    return result;
}
