#pragma once

#include "Core/Models/RawValue.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The action a monitor confirmation sheet is about.
enum class MonitorActionConfirmationType {
    MemoryBoost,
    JunkClean,
};

struct MonitorActionConfirmation : EnumRawValues<MonitorActionConfirmation, MonitorActionConfirmationType> {
    static constexpr EnumText<MonitorActionConfirmationType> rawValues[] = {
        {MonitorActionConfirmationType::MemoryBoost, u"memoryBoost"},
        {MonitorActionConfirmationType::JunkClean, u"junkClean"},
    };
    static QList<MonitorActionConfirmationType> allCases();
    // The stored setting that lets the action run without its sheet.
    static QString skipSettingKey(MonitorActionConfirmationType type);
};
