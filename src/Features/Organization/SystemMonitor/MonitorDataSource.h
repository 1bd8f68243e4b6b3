#pragma once

#include "Features/Organization/SystemMonitor/SystemResourceSnapshot.h"

#include <QFuture>

#include <functional>

class SystemMonitorService;

// What the monitor screen asks of the monitoring service. The screen holds these calls, not
// the service, so a test can hand it figures of its own and count the calls.
struct MonitorDataSource {
    std::function<QFuture<SystemResourceSnapshot>()> fetchSnapshot;
    std::function<QFuture<SystemHardwareInfo>()> fetchHardwareInfo;
    std::function<QFuture<qint64>()> executeTurboMemoryBoost;

    // The calls of `service`, which must outlive every screen that uses them.
    static MonitorDataSource forService(SystemMonitorService& service);
};
