#pragma once

#include "Platform/SystemMonitor/SystemProbe.h"
#include "Platform/SystemMonitor/SystemResourceSnapshot.h"

#include <QString>

#include <optional>

// Display texts the monitor composes at run time, in the language chosen when they are made.
class SystemMonitorText {
public:
    // "0 B/s", "1.5 KB/s", "2.0 MB/s" (point as decimal separator).
    static QString formatSpeed(double bytesPerSecond);
    // "2天 4小时", "3小时 5分钟", "12分钟" ("2 days 4 hr", "3 hr 5 min", "12 min" in English);
    // under a minute reads as one minute.
    static QString uptime(qint64 seconds);
    // The state's Chinese source text, looked up when shown; only the calm state reads
    // "清凉稳定", which the status bar shows in green.
    static QString thermal(SystemProbe::ThermalState state);
    // "延迟 42 ms (极佳)" ("Latency 42 ms (excellent)"), or the failure text without a latency.
    static QString speedTestResult(std::optional<qint64> latencyMs);
    // Hardware tiles.
    static QString coreCount(const SystemHardwareInfo& info);
    static QString physicalMemory(const SystemHardwareInfo& info);
    static QString storage(const SystemHardwareInfo& info);
};
