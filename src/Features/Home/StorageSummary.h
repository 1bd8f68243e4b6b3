#pragma once

#include "Core/Models/ProcessedItem.h"

#include <QColor>
#include <QList>

// The figures of the history's storage card: how many listed files, their total size and
// the size of each category, with the split of the breakdown bar.
struct StorageSummary {
    int count = 0;
    qint64 totalFileSize = 0;
    qint64 documentsSize = 0;
    qint64 imagesSize = 0;
    qint64 videosSize = 0;
    qint64 othersSize = 0;

    struct Segment {
        ProcessedFileCategory category = ProcessedFileCategory::Documents;
        double width = 0;
    };

    // Sums over the records given (the available ones, in list order).
    static StorageSummary from(const QList<ProcessedItemPtr>& items);
    // documents, images, videos, others: the card's fixed order.
    static const QList<ProcessedFileCategory>& categories();
    static QColor color(ProcessedFileCategory category);
    static QString legendKey(ProcessedFileCategory category);

    qint64 size(ProcessedFileCategory category) const;
    // The categories of the legend: those holding at least one byte.
    QList<ProcessedFileCategory> legendCategories() const;
    // Bar segments for a bar `width` wide; empty when the total is 0 (the bar is then one
    // pale track). A share of 0.5 % or less gets no segment; others are at least 4 wide.
    QList<Segment> segments(double width) const;
};
