/*
 * Wraps one service's methods as callables that hold it by reference, so nothing is read until a
 * page calls one.
 */
#include "Platform/SystemMonitor/MonitorDataSource.h"

#include "Platform/SystemMonitor/SystemMonitorService.h"

MonitorDataSource MonitorDataSource::forService(SystemMonitorService& service)
{
    MonitorDataSource source;
    source.fetchSnapshot = [&service] { return service.fetchSnapshot(); };
    source.fetchSummary = [&service] { return service.fetchSummary(); };
    source.fetchHardwareInfo = [&service] { return service.fetchHardwareInfo(); };
    source.executeTurboMemoryBoost = [&service] { return service.executeTurboMemoryBoost(); };
    // The returned future is dropped: the caller does not wait for the closing.
    source.releaseKeptFiles = [&service] { service.releaseKeptFiles(); };
    return source;
}
