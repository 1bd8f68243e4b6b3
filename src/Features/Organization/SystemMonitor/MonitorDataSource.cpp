/*
 * Binds a monitoring service to the three calls a monitor screen makes; each lambda refers to the
 * service and fetches nothing until it is called.
 */
#include "Features/Organization/SystemMonitor/MonitorDataSource.h"

#include "Features/Organization/SystemMonitor/MacSystemMonitorService.h"

MonitorDataSource MonitorDataSource::forService(MacSystemMonitorService& service)
{
    MonitorDataSource source;
    source.fetchSnapshot = [&service] { return service.fetchSnapshot(); };
    source.fetchHardwareInfo = [&service] { return service.fetchHardwareInfo(); };
    source.executeTurboMemoryBoost = [&service] { return service.executeTurboMemoryBoost(); };
    return source;
}
