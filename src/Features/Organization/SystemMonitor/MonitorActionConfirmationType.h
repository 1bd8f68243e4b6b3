#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The action a monitor confirmation sheet is about.
enum class MonitorActionConfirmationType {
    MemoryBoost,
    JunkClean,
};

namespace MonitorActionConfirmation {
QString rawValue(MonitorActionConfirmationType type);
std::optional<MonitorActionConfirmationType> fromRawValue(QStringView raw);
QList<MonitorActionConfirmationType> allCases();
// The stored setting that lets the action run without its sheet.
QString skipSettingKey(MonitorActionConfirmationType type);
} // namespace MonitorActionConfirmation
