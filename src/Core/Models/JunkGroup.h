#pragma once

#include "Core/Models/JunkCategoryType.h"
#include "Core/Models/JunkItem.h"
#include "Core/Models/JunkSafetyLevel.h"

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
