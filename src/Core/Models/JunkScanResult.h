#pragma once

#include "Core/Models/JunkGroup.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The outcome of one scan, with its sums derived once from the groups (the group's level
// decides whether its bytes count as safe or as needing review).
struct JunkScanResult {
    QList<JunkGroup> groups;
    qint64 totalBytes = 0;
    qint64 safeBytes = 0;
    qint64 reviewBytes = 0;
    int totalItemsCount = 0;

    JunkScanResult() = default;
    explicit JunkScanResult(const QList<JunkGroup>& groups);

    // Every item of the safe groups except those modified within a day of the scan.
    QSet<QString> recommendedSelection() const;
    // The items whose ids are selected, in result order (what to hand to cleaning).
    QList<JunkItem> selectedItems(const QSet<QString>& selectedIds) const;
    // Their paths, for the confirmation to show what will be removed.
    QStringList selectedPaths(const QSet<QString>& selectedIds) const;
    qint64 selectedBytes(const QSet<QString>& selectedIds) const;
};
