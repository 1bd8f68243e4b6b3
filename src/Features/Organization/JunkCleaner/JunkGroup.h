#pragma once

#include "Features/Organization/JunkCleaner/JunkCategoryType.h"
#include "Features/Organization/JunkCleaner/JunkItem.h"
#include "Features/Organization/JunkCleaner/JunkSafetyLevel.h"

#include <QList>
#include <QString>

// The items of one category; the group id is the category's raw value.
struct JunkGroup {
    JunkCategoryType category = JunkCategoryType::appCaches;
    JunkSafetyLevel safetyLevel = JunkSafetyLevel::safeToClean;
    QList<JunkItem> items;

    QString id() const { return JunkCategoryTypes::rawValue(category); }
    qint64 totalSize() const;
};
