#include "Features/Organization/SystemMonitor/MonitorActionConfirmationType.h"

#include "Core/Models/RawValue.h"

constexpr EnumText<MonitorActionConfirmationType> confirmationRawValues[] = {
    {MonitorActionConfirmationType::MemoryBoost, u"memoryBoost"},
    {MonitorActionConfirmationType::JunkClean, u"junkClean"},
};

namespace MonitorActionConfirmation {

QString rawValue(MonitorActionConfirmationType type)
{
    return EnumTexts::text(confirmationRawValues, type);
}

std::optional<MonitorActionConfirmationType> fromRawValue(QStringView raw)
{
    return EnumTexts::find(confirmationRawValues, raw);
}

QList<MonitorActionConfirmationType> allCases()
{
    return EnumTexts::cases(confirmationRawValues);
}

QString skipSettingKey(MonitorActionConfirmationType type)
{
    return type == MonitorActionConfirmationType::MemoryBoost
               ? QStringLiteral("mac.monitor.skipMemoryBoostConfirmation")
               : QStringLiteral("mac.monitor.skipJunkCleanConfirmation");
}

} // namespace MonitorActionConfirmation
