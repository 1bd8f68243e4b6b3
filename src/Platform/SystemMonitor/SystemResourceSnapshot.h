#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// The monitor's records: one sample of the machine and the fixed description of it. Plain
// values, built whole by their producer and never changed afterwards.

// Memory tiers of one memory sample, in bytes.
struct MemoryBreakdown {
    quint64 appBytes = 0;        // memory held by programs
    quint64 wiredBytes = 0;      // kernel memory that cannot be reclaimed
    quint64 compressedBytes = 0; // memory held compressed (zswap)
    quint64 freeBytes = 0;       // always the sample's free figure

    friend bool operator==(const MemoryBreakdown&, const MemoryBreakdown&) = default;
};

inline size_t qHash(const MemoryBreakdown& value, size_t seed = 0)
{
    return qHashMulti(seed, value.appBytes, value.wiredBytes, value.compressedBytes, value.freeBytes);
}

// The state of one battery.
struct BatteryPowerInfo {
    qint64 capacity = 100; // percent
    bool isACPowered = false;
    bool isCharging = false;
    bool isCharged = false;
    QString condition; // a Chinese source text, looked up when shown
    bool isLowPowerMode = false;

    friend bool operator==(const BatteryPowerInfo&, const BatteryPowerInfo&) = default;
};

inline size_t qHash(const BatteryPowerInfo& value, size_t seed = 0)
{
    return qHashMulti(seed, value.capacity, value.isACPowered, value.isCharging, value.isCharged, value.condition,
                      value.isLowPowerMode);
}

// One row of the process ranking; `id` is the row's identity in lists.
struct ProcessMemoryInfo {
    qint32 id = 0;
    QString name;
    QString displayName;
    qint64 residentBytes = 0;
    double cpuPercent = 0.0; // percent of one processor, one decimal place
    QString iconSystemImage;
    QString category; // a Chinese source text (the colour rule's vocabulary), looked up when shown
    std::optional<QString> associatedCachePath;
    QString aiInsight;

    friend bool operator==(const ProcessMemoryInfo&, const ProcessMemoryInfo&) = default;
};

inline size_t qHash(const ProcessMemoryInfo& value, size_t seed = 0)
{
    return qHashMulti(seed, value.id, value.name, value.displayName, value.residentBytes, value.cpuPercent,
                      value.iconSystemImage, value.category, value.associatedCachePath.value_or(QString()),
                      value.associatedCachePath.has_value(), value.aiInsight);
}

// The fixed description of the machine.
struct SystemHardwareInfo {
    QString modelName;
    QString chipName;
    qint64 coreCount = 0; // logical processors
    quint64 physicalMemoryBytes = 0;
    QString osVersion;
    // The hardware tiles name physical cores and the real file system, so both are carried
    // beside the logical count.
    qint64 physicalCoreCount = 0;
    QString storageDescription; // e.g. "ext4 (SSD)"

    friend bool operator==(const SystemHardwareInfo&, const SystemHardwareInfo&) = default;
};

// One full sample of the machine.
struct SystemResourceSnapshot {
    quint64 memoryTotalBytes = 0;
    quint64 memoryUsedBytes = 0; // never above the total
    quint64 memoryFreeBytes = 0; // equals memoryBreakdown.freeBytes
    double memoryUsageRatio = 0.0;
    MemoryBreakdown memoryBreakdown;
    qint64 diskTotalBytes = 0;
    qint64 diskUsedBytes = 0; // never below 0
    qint64 diskFreeBytes = 0;
    double diskUsageRatio = 0.0;
    double cpuLoadRatio = 0.15;
    double cpuUserRatio = 0.08;
    double cpuSysRatio = 0.04;
    double downloadBytesPerSec = 0.0;
    double uploadBytesPerSec = 0.0;
    QList<double> downloadSpeedHistory; // oldest first, at most 30
    QList<double> uploadSpeedHistory;
    quint64 totalInBytes = 0;
    quint64 totalOutBytes = 0;
    std::optional<QString> localIP;
    QString primaryInterface;
    std::optional<BatteryPowerInfo> battery; // absent on machines without one
    QString uptimeString;                    // in the language chosen when sampled
    QString thermalStateText;                // a Chinese source text, looked up when shown
    QList<ProcessMemoryInfo> topProcesses;   // at most 35, largest resident size first
    // Whether each figure was read from the machine. When it was not, the figures above hold
    // the monitor's stand-in values, which a screen that reports amounts must not show.
    bool memoryMeasured = true;
    bool diskMeasured = true;
    bool cpuMeasured = true; // false also for the first sample, which has nothing to compare with
};
