/*
 * Answers the SystemProbe queries from public fields that a test fills in, without touching the
 * machine. Most queries return their field as it stands; memory readings are consumed from a queue
 * under a lock, and desktop applications are looked up by identifier.
 */
#pragma once

#include "Platform/SystemMonitor/SystemProbe.h"

#include <QHash>
#include <QList>

#include <mutex>

// A probe with readings set by the test. Memory readings may be queued: each call takes the
// next one, the last one repeats.
class FakeSystemProbe : public SystemProbe {
public:
    // Mutable because the const memory() removes entries. The lock is private to the class, so a
    // test should fill the queue before another thread samples.
    mutable QList<std::optional<MemoryReading>> memoryReadings;
    std::optional<CpuTicks> ticks;
    // Starts as an empty list, meaning no interfaces; nullopt stands for a reading that failed.
    std::optional<QList<InterfaceCounters>> counters = QList<InterfaceCounters>();
    QString routeInterface;
    std::optional<QList<InterfaceAddress>> addresses;
    std::optional<double> uptime = 100.0;
    ThermalState thermal = ThermalState::Unknown;
    std::optional<PowerReading> power;
    std::optional<DiskSpace> disk;
    HardwareReading hardwareReading;
    QList<ProcessReading> processList;
    QHash<QString, DesktopApplication> desktopFiles;

    std::optional<MemoryReading> memory() const override
    {
        std::lock_guard lock(m_mutex);
        if (memoryReadings.isEmpty())
            return std::nullopt;
        // Queued readings A and B come back as A, B, B and so on: the last one is never removed.
        if (memoryReadings.size() > 1)
            return memoryReadings.takeFirst();
        return memoryReadings.first();
    }
    std::optional<CpuTicks> cpuTicks() const override { return ticks; }
    std::optional<QList<InterfaceCounters>> interfaceCounters() const override { return counters; }
    QString defaultRouteInterface() const override { return routeInterface; }
    std::optional<QList<InterfaceAddress>> interfaceAddresses() const override { return addresses; }
    std::optional<double> uptimeSeconds() const override { return uptime; }
    ThermalState thermalState() const override { return thermal; }
    std::optional<PowerReading> battery() const override { return power; }
    std::optional<DiskSpace> diskSpace(const QString&) const override { return disk; }
    HardwareReading hardware() const override { return hardwareReading; }
    QList<ProcessReading> processes() const override { return processList; }
    std::optional<DesktopApplication> desktopApplication(const QString& id) const override
    {
        const auto it = desktopFiles.constFind(id);
        return it == desktopFiles.cend() ? std::nullopt : std::optional<DesktopApplication>(*it);
    }

private:
    mutable std::mutex m_mutex;
};
