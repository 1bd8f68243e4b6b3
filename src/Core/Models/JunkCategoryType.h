#pragma once

#include "Core/Models/JunkSafetyLevel.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The six kinds of junk, in the order the screen lists them. The raw value is the case name
// and doubles as the group id.
enum class JunkCategoryType {
    appCaches,
    logsAndDiagnostics,
    trashBin,
    leftoverInstallers,
    developerCaches,
    systemClutter
};

namespace JunkCategoryTypes {
QList<JunkCategoryType> allCases();
QString rawValue(JunkCategoryType category);
std::optional<JunkCategoryType> fromRawValue(QStringView raw);
QString title(JunkCategoryType category);
QString subtitle(JunkCategoryType category);
QString systemImage(JunkCategoryType category);
// Trash, installers and developer caches need a look; the rest are safe.
JunkSafetyLevel defaultSafetyLevel(JunkCategoryType category);
} // namespace JunkCategoryTypes
