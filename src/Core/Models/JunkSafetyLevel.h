#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The badge of a junk group: whether its items may be removed without a look.
enum class JunkSafetyLevel { safeToClean, reviewNeeded };

namespace JunkSafetyLevels {
QList<JunkSafetyLevel> allCases();
QString rawValue(JunkSafetyLevel level);
std::optional<JunkSafetyLevel> fromRawValue(QStringView raw);
// Localised title ("junk.safety.safe" / "junk.safety.review").
QString title(JunkSafetyLevel level);
} // namespace JunkSafetyLevels
