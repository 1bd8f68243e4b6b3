#include "Features/Organization/SystemMonitor/MonitorActionConfirmationType.h"

namespace MonitorActionConfirmation {

QString rawValue(MonitorActionConfirmationType type)
{
    switch (type) {
    case MonitorActionConfirmationType::MemoryBoost:
        return QStringLiteral("memoryBoost");
    case MonitorActionConfirmationType::JunkClean:
        return QStringLiteral("junkClean");
    }
    return {};
}

std::optional<MonitorActionConfirmationType> fromRawValue(QStringView raw)
{
    for (MonitorActionConfirmationType type : allCases())
        if (rawValue(type) == raw)
            return type;
    return std::nullopt;
}

QList<MonitorActionConfirmationType> allCases()
{
    return {MonitorActionConfirmationType::MemoryBoost, MonitorActionConfirmationType::JunkClean};
}

QString skipSettingKey(MonitorActionConfirmationType type)
{
    return type == MonitorActionConfirmationType::MemoryBoost
               ? QStringLiteral("mac.monitor.skipMemoryBoostConfirmation")
               : QStringLiteral("mac.monitor.skipJunkCleanConfirmation");
}

} // namespace MonitorActionConfirmation
