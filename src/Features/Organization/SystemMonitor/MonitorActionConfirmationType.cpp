/*
 * Derives the list of confirmation types from their raw-value table and picks the setting key for
 * skipping a sheet; anything but MemoryBoost gets the junk-clean key.
 */
#include "Features/Organization/SystemMonitor/MonitorActionConfirmationType.h"

QList<MonitorActionConfirmationType> MonitorActionConfirmation::allCases()
{
    return EnumTexts::cases(MonitorActionConfirmation::rawValues);
}

QString MonitorActionConfirmation::skipSettingKey(MonitorActionConfirmationType type)
{
    return type == MonitorActionConfirmationType::MemoryBoost
               ? QStringLiteral("mac.monitor.skipMemoryBoostConfirmation")
               : QStringLiteral("mac.monitor.skipJunkCleanConfirmation");
}
