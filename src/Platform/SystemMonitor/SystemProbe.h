#pragma once

#include <QList>
#include <QString>

#include <optional>

// Raw readings of the machine for the monitor. Every reading may be missing (absent or
// empty); the monitoring service turns a missing reading into its fixed fallback. Readings
// are taken fresh on every call; an implementation may keep files open between calls to
// make them cheap, and closes them when asked to release them.
class SystemProbe {
public:
    // Fields of /proc/meminfo, in bytes; a field the kernel does not report is absent.
    struct MemoryReading {
        quint64 total = 0;
        quint64 free = 0;
        std::optional<quint64> available;
        quint64 buffers = 0;
        quint64 cached = 0;
        quint64 reclaimableSlab = 0;
        quint64 unreclaimableSlab = 0;
        quint64 kernelStack = 0;
        quint64 pageTables = 0;
        quint64 compressed = 0; // pool held by zswap
        quint64 inactive = 0;
    };

    // Processor time summed over all processors, in clock ticks.
    struct CpuTicks {
        quint64 user = 0;
        quint64 system = 0; // system, interrupts and stolen time
        quint64 idle = 0;   // idle and waiting for input/output
        quint64 nice = 0;
    };

    // One network interface that is up, with its byte counters.
    struct InterfaceCounters {
        QString name;
        quint64 receivedBytes = 0;
        quint64 sentBytes = 0;
    };

    struct InterfaceAddress {
        QString interfaceName;
        QString ipv4;
        bool isWireless = false;
    };

    struct DiskSpace {
        qint64 total = 0;
        qint64 available = 0;
        QString fileSystemType;
    };

    enum class ThermalState { Unknown, Nominal, Fair, Serious, Critical };

    // The first battery of the machine as the power-supply class reports it.
    struct PowerReading {
        std::optional<qint64> capacity;
        QString status;                          // "Charging", "Discharging", "Full", "Not charging", …
        QString health;                          // empty when not reported
        std::optional<double> wearRatio;         // full charge ÷ design charge
        std::optional<bool> externalPowerOnline; // absent when the machine lists no mains supply
        bool lowPowerProfile = false;
    };

    struct HardwareReading {
        QString vendor;
        QString productName; // model identifier
        QString cpuBrand;
        int logicalProcessors = 0;
        int physicalCores = 0;
        QString osPrettyName;
        QString kernelRelease;
    };

    // One process of /proc. `applicationId` is the desktop-file id of the application scope
    // the process runs in (systemd "app-…" units), empty when it runs in none.
    struct ProcessReading {
        qint32 pid = 0;
        QString name;
        qint64 residentBytes = 0;
        quint64 cpuTimeNs = 0;
        QString applicationId;
    };

    // What a desktop file says about an application.
    struct DesktopApplication {
        QString name;
        bool shownInMenus = true;
    };

    virtual ~SystemProbe() = default;

    virtual std::optional<MemoryReading> memory() const = 0;
    virtual std::optional<CpuTicks> cpuTicks() const = 0;
    // Interfaces other than loopback that are up; absent when the list cannot be read.
    virtual std::optional<QList<InterfaceCounters>> interfaceCounters() const = 0;
    // The interface of the default IPv4 route, empty when there is none.
    virtual QString defaultRouteInterface() const = 0;
    virtual std::optional<QList<InterfaceAddress>> interfaceAddresses() const = 0;
    virtual std::optional<double> uptimeSeconds() const = 0;
    virtual ThermalState thermalState() const = 0;
    virtual std::optional<PowerReading> battery() const = 0;
    virtual std::optional<DiskSpace> diskSpace(const QString& path) const = 0;
    // The same sizes without the file-system type (which takes the mount table): what every
    // sample needs.
    virtual std::optional<DiskSpace> diskUsage(const QString& path) const { return diskSpace(path); }
    virtual HardwareReading hardware() const = 0;
    // Every readable process, in ascending identifier order.
    virtual QList<ProcessReading> processes() const = 0;
    virtual std::optional<DesktopApplication> desktopApplication(const QString& applicationId) const = 0;
    // Closes every file kept open between calls (nobody samples for now); the next call opens
    // what it needs again.
    virtual void releaseKeptFiles() const {}
};
