#pragma once

#include "Platform/SystemMonitor/SystemResourceSnapshot.h"

#include <QFuture>

#include <functional>

class SystemMonitorService;

// What a monitoring page (the monitor screen, the home page) asks of the monitoring service.
// The page holds these calls, not the service, so a test can hand it figures of its own and
// count the calls.
struct MonitorDataSource {
    std::function<QFuture<SystemResourceSnapshot>()> fetchSnapshot;
    // The figures a summary page shows (processor, memory, disk, network speeds) without the
    // process list, battery, temperature, uptime and address (left empty): reading every
    // process is most of a sample's cost. Empty: such pages take fetchSnapshot.
    std::function<QFuture<SystemResourceSnapshot>()> fetchSummary;
    std::function<QFuture<SystemHardwareInfo>()> fetchHardwareInfo;
    std::function<QFuture<qint64>()> executeTurboMemoryBoost;
    // Called when the screen stops sampling (hidden, covered, closed): whatever the sampler
    // keeps open between samples is closed. May be empty.
    std::function<void()> releaseKeptFiles;

    // The calls of `service`, which must outlive every screen that uses them.
    static MonitorDataSource forService(SystemMonitorService& service);
};
