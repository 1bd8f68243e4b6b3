#pragma once

#include "Platform/SystemMonitor/ProcessRanking.h"
#include "Platform/SystemMonitor/SystemProbe.h"
#include "Platform/SystemMonitor/SystemResourceSnapshot.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

// The one place that measures the machine. Processor load and network speed are
// differences between two calls, so the service keeps the previous counters and the two
// speed histories; every caller (the monitor screen, the home dashboard) shares them through
// `shared()`. All state is touched only on the service's own one-thread executor; results
// come back as futures. Sampling never fails: every failed reading has a fixed fallback.
class SystemMonitorService {
public:
    struct MemoryStats {
        quint64 total = 0;
        quint64 used = 0;
        quint64 free = 0;
        double ratio = 0.0;
        bool measured = true;
    };
    struct DiskStats {
        qint64 total = 0;
        qint64 used = 0;
        qint64 free = 0;
        double ratio = 0.0;
        bool measured = true;
    };

    static constexpr int kHistoryLength = 30;
    static constexpr int kInitialHistoryLength = 20;

    // The process-wide instance over this machine, made on first use, or the one set below.
    static SystemMonitorService& shared();
    // Puts `service` in place of the process-wide instance (tests hand in one over a fake
    // probe); null gives the machine's own back. The service must outlive every screen that
    // took it.
    static void setShared(SystemMonitorService* service);

    // A service over `probe` (this machine when null); `homePath` is the folder whose volume
    // the disk figures describe (the user's home when empty); `wallClockMs` gives the time for
    // network speeds (the system clock when empty).
    explicit SystemMonitorService(std::shared_ptr<const SystemProbe> probe = nullptr, const QString& homePath = {},
                                  std::function<qint64()> wallClockMs = {});
    ~SystemMonitorService();
    SystemMonitorService(const SystemMonitorService&) = delete;
    SystemMonitorService& operator=(const SystemMonitorService&) = delete;

    // One full sample; the steps run in one turn of the executor, so a snapshot is consistent.
    QFuture<SystemResourceSnapshot> fetchSnapshot();
    // Processor, memory, disk and network speeds only: no processes, battery, temperature,
    // uptime or address (those fields stay empty).
    QFuture<SystemResourceSnapshot> fetchSummary();
    QFuture<SystemHardwareInfo> fetchHardwareInfo();
    // One memory sample (replaces the last breakdown).
    QFuture<MemoryStats> fetchMemoryStats();
    QFuture<MemoryBreakdown> memoryBreakdown();
    // Asks for a burst of fresh memory, hands it back, waits 350 ms and measures again; the
    // result is how far used memory dropped between the two samples (0 when it did not). The
    // executor stays free while the boost waits, so snapshots go on meanwhile.
    QFuture<qint64> executeTurboMemoryBoost();
    QFuture<qint64> purgeInactiveMemory();
    // Closes the files the probe keeps open between samples, once the samples before it are
    // done: a screen that stops sampling calls it, so nothing stays open while none samples.
    QFuture<void> releaseKeptFiles();

private:
    struct InterfaceBaseline {
        quint64 in = 0;
        quint64 out = 0;
    };

    template <typename Function>
    auto onExecutor(Function&& function);

    MemoryStats memoryStats();
    DiskStats diskStats() const;
    double cpuUsage();
    std::pair<double, double> networkSpeed(const QList<SystemProbe::InterfaceCounters>& counters);
    static std::pair<quint64, quint64> totalNetworkBytes(const QList<SystemProbe::InterfaceCounters>& counters);
    std::pair<std::optional<QString>, QString> localNetworkInfo() const;
    std::optional<BatteryPowerInfo> batteryInfo() const;
    QList<ProcessMemoryInfo> topProcesses();
    // Everything, or (not `full`) what fetchSummary() names.
    SystemResourceSnapshot snapshot(bool full = true);
    quint64 physicalMemory() const;

    std::shared_ptr<const SystemProbe> m_probe;
    QString m_homePath;
    std::function<qint64()> m_wallClockMs;

    std::optional<SystemProbe::CpuTicks> m_previousCpuInfo;
    double m_lastCpuUserRatio = 0.08;
    double m_lastCpuSysRatio = 0.04;
    bool m_lastCpuMeasured = false;
    MemoryBreakdown m_lastMemoryBreakdown;
    std::optional<qint64> m_lastNetworkTimestampMs;
    quint64 m_lastInBytes = 0;
    quint64 m_lastOutBytes = 0;
    // Speeds are summed per interface, so an interface that comes or goes never shows as a
    // burst of traffic.
    QHash<QString, InterfaceBaseline> m_lastInterfaceCounters;
    QList<double> m_downloadSpeedHistory;
    QList<double> m_uploadSpeedHistory;
    ProcessRanking::Baselines m_previousProcessCpuTimes;

    QThreadPool m_executor; // one thread: the service's serial executor
    QThreadPool m_jobs;     // boosts wait here, off the executor
};
