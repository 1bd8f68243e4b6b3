/*
 * Converts safety levels to raw values and titles, and raw values back by way of allCases() and
 * rawValue().
 */
#include "Core/Models/JunkSafetyLevel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"

QList<JunkSafetyLevel> JunkSafetyLevels::allCases()
{
    return {JunkSafetyLevel::safeToClean, JunkSafetyLevel::reviewNeeded};
}

QString JunkSafetyLevels::rawValue(JunkSafetyLevel level)
{
    // Whatever is not safeToClean reads as reviewNeeded, here and in title(); a third level needs
    // its own branch in both and an entry in allCases().
    return level == JunkSafetyLevel::safeToClean ? QStringLiteral("safeToClean") : QStringLiteral("reviewNeeded");
}

std::optional<JunkSafetyLevel> JunkSafetyLevels::fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), &JunkSafetyLevels::rawValue, raw);
}

QString JunkSafetyLevels::title(JunkSafetyLevel level)
{
    return level == JunkSafetyLevel::safeToClean ? AppLocalization::string(QStringLiteral("junk.safety.safe"))
                                                 : AppLocalization::string(QStringLiteral("junk.safety.review"));
}
