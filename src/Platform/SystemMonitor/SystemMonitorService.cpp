/*
 * Samples the machine through a `SystemProbe` and hands the results out as futures. Samples are
 * queued on `m_executor`, a pool of one thread, because they share the previous counters, the
 * speed histories and the last ratios. Full and summary samples go through the same `snapshot`, so
 * either kind moves the processor and network baselines for the next; only a full one moves the
 * process baselines. When memory, disk or processor cannot be read, fallback figures go out with
 * the matching `measured` flag false.
 */
#include "Platform/SystemMonitor/SystemMonitorService.h"

#include "Core/Localization/AppLocalization.h"

#include "Platform/SystemMonitor/HardwareInfo.h"
#include "Platform/SystemMonitor/KnownProcessTable.h"
#include "Platform/SystemMonitor/LinuxSystemProbe.h"
#include "Platform/SystemMonitor/SystemMonitorText.h"

#include <QDateTime>
#include <QDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

// Steady clock: a change of the system time cannot distort the span between two process samples.
qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double clampRatio(double value, double low)
{
    return std::clamp(value, low, 1.0);
}

void appendBounded(QList<double>& history, double value)
{
    history.append(value);
    while (history.size() > SystemMonitorService::kHistoryLength)
        history.removeFirst();
}

// Time since boot from the clock itself, for when /proc/uptime cannot be read.
double bootClockSeconds()
{
    // On Linux `CLOCK_BOOTTIME` also counts time spent suspended, which the monotonic clock leaves
    // out.
    timespec now{};
    return ::clock_gettime(CLOCK_BOOTTIME, &now) == 0 ? double(now.tv_sec) : 0.0;
}

// Leaves out loopback addresses and the 169.254 link-local range, which an interface gives itself
// when no address was assigned to it.
bool usableAddress(const QString& address)
{
    return !address.isEmpty() && !address.startsWith(QLatin1String("127."))
           && !address.startsWith(QLatin1String("169.254"));
}

} // namespace

namespace {
std::atomic<SystemMonitorService*> s_sharedReplacement{nullptr};
} // namespace

// A replacement wins over the built-in instance, which is created at the first call made without
// one.
SystemMonitorService& SystemMonitorService::shared()
{
    if (SystemMonitorService* replacement = s_sharedReplacement.load())
        return *replacement;
    static SystemMonitorService instance;
    return instance;
}

// Takes no ownership: the service must stay alive while it is set. Null brings the built-in
// instance back.
void SystemMonitorService::setShared(SystemMonitorService* service)
{
    s_sharedReplacement.store(service);
}

SystemMonitorService::SystemMonitorService(std::shared_ptr<const SystemProbe> probe, const QString& homePath,
                                           std::function<qint64()> wallClockMs)
    : m_probe(probe ? std::move(probe) : std::make_shared<LinuxSystemProbe>()),
      m_homePath(homePath.isEmpty() ? QDir::homePath() : homePath), m_wallClockMs(std::move(wallClockMs)),
      m_downloadSpeedHistory(kInitialHistoryLength, 0.0), m_uploadSpeedHistory(kInitialHistoryLength, 0.0)
{
    if (!m_wallClockMs)
        m_wallClockMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // Samples read and rewrite the baselines and histories without a lock, so two of them must not
    // run at once. The thread does not expire and stays available between samples.
    m_executor.setMaxThreadCount(1);
    m_executor.setExpiryTimeout(-1);
}

SystemMonitorService::~SystemMonitorService()
{
    // The jobs go first, as a running boost still queues readings on the executor and waits for
    // them.
    m_jobs.waitForDone();
    m_executor.waitForDone();
}

// The return type is deduced, so this definition has to precede its callers below.
template <typename Function>
auto SystemMonitorService::onExecutor(Function&& function)
{
    return QtConcurrent::run(&m_executor, std::forward<Function>(function));
}

QFuture<SystemResourceSnapshot> SystemMonitorService::fetchSnapshot()
{
    return onExecutor([this] { return snapshot(); });
}

QFuture<SystemResourceSnapshot> SystemMonitorService::fetchSummary()
{
    return onExecutor([this] { return snapshot(false); });
}

QFuture<SystemHardwareInfo> SystemMonitorService::fetchHardwareInfo()
{
    return onExecutor([this] { return HardwareInfo::collect(*m_probe, m_homePath, physicalMemory()); });
}

QFuture<SystemMonitorService::MemoryStats> SystemMonitorService::fetchMemoryStats()
{
    return onExecutor([this] { return memoryStats(); });
}

// Gives the breakdown left by the latest memory reading without taking a new one; it is queued
// behind the samples asked for earlier.
QFuture<MemoryBreakdown> SystemMonitorService::memoryBreakdown()
{
    return onExecutor([this] { return m_lastMemoryBreakdown; });
}

// Reports how far used memory fell between two readings, or 0 when it rose: 9 GB before and 8.4 GB
// after give 0.6 GB. It runs on a pool of its own, so its pause does not occupy the sampling
// thread.
QFuture<qint64> SystemMonitorService::executeTurboMemoryBoost()
{
    return QtConcurrent::run(&m_jobs, [this] {
        const qint64 before = qint64(fetchMemoryStats().result().used);
        // The blocks are never touched, so the kernel backs them with nothing; the flow stays
        // so that the two samples bracket the same pause as elsewhere.
        QList<void*> blocks;
        for (int i = 0; i < 16; ++i) {
            if (void* block = std::calloc(1, 33554432))
                blocks.append(block);
        }
        for (void* block : blocks)
            std::free(block);
        QThread::msleep(350);
        const qint64 after = qint64(fetchMemoryStats().result().used);
        return std::max<qint64>(before - after, 0);
    });
}

QFuture<qint64> SystemMonitorService::purgeInactiveMemory()
{
    return executeTurboMemoryBoost();
}

QFuture<void> SystemMonitorService::releaseKeptFiles()
{
    return onExecutor([this] { m_probe->releaseKeptFiles(); });
}

// Asks the probe first; when that fails, the system's page count times its page size serves, such
// as 4,194,304 pages of 4,096 bytes for 16 GiB. 0 means that neither is known.
quint64 SystemMonitorService::physicalMemory() const
{
    if (const auto reading = m_probe->memory())
        return reading->total;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? quint64(pages) * quint64(pageSize) : 0;
}

// Also replaces `m_lastMemoryBreakdown`, so it has to run before a sample copies that field.
SystemMonitorService::MemoryStats SystemMonitorService::memoryStats()
{
    const auto reading = m_probe->memory();
    if (!reading) {
        const quint64 total = physicalMemory();
        // The assumed split adds up: of 100 units 70 are used, as 42 + 14 + 14, and 30 are free.
        // The closing false marks the figures as not measured.
        const quint64 used = total * 7 / 10;
        const quint64 free = total - used;
        m_lastMemoryBreakdown = {used * 6 / 10, total * 7 / 50, total * 7 / 50, free};
        return {total, used, free, 0.7, false};
    }
    const quint64 total = reading->total;
    // Without MemAvailable (kernels before 3.14) the reclaimable caches count as available.
    const quint64 available =
        std::min(total, reading->available.value_or(reading->free + reading->buffers + reading->cached
                                                    + reading->reclaimableSlab));
    const quint64 wired = reading->unreclaimableSlab + reading->kernelStack + reading->pageTables;
    const quint64 compressed = reading->compressed;
    // The cap on `available` keeps this subtraction from wrapping. With 16 GiB in total, 10
    // available, 1 wired and 1 compressed, 6 are in use and 4 go to applications.
    const quint64 inUse = total - available;
    const quint64 app = inUse > wired + compressed ? inUse - wired - compressed : 0;
    const quint64 sum = app + wired + compressed;
    const quint64 used = std::min(sum, total);
    // When the parts reach the total, nothing would be left over, so free and inactive pages are
    // reported instead, up to the total.
    const quint64 free = sum < total ? total - sum : std::min(total, reading->free + reading->inactive);
    const double ratio = total == 0 ? 0.0 : std::clamp(double(used) / double(total), 0.0, 1.0);
    m_lastMemoryBreakdown = {app, wired, compressed, free};
    return {total, used, free, ratio, total > 0};
}

SystemMonitorService::DiskStats SystemMonitorService::diskStats() const
{
    const auto space = m_probe->diskUsage(m_homePath);
    if (!space)
        return {500000000000, 350000000000, 150000000000, 0.7, false};
    // Negative readings count as 0, and a total below 1 gives a ratio of 0 instead of a division
    // by zero.
    const qint64 total = std::max<qint64>(space->total, 0);
    const qint64 free = std::max<qint64>(space->available, 0);
    const qint64 used = total - free < 1 ? 0 : total - free;
    const double ratio = total >= 1 ? double(used) / double(total) : 0.0;
    return {total, used, free, ratio, total >= 1};
}

double SystemMonitorService::cpuUsage()
{
    const auto ticks = m_probe->cpuTicks();
    // Cleared first: the early returns leave it false, and the user and system ratios then keep
    // their earlier values.
    m_lastCpuMeasured = false;
    if (!ticks)
        return 0.12;
    if (!m_previousCpuInfo) {
        m_previousCpuInfo = ticks;
        return 0.15;
    }
    // A counter below its previous value (a reset) counts as no time passed for it.
    const auto delta = [](quint64 now, quint64 before) { return now >= before ? double(now - before) : 0.0; };
    const double user = delta(ticks->user, m_previousCpuInfo->user);
    const double system = delta(ticks->system, m_previousCpuInfo->system);
    const double idle = delta(ticks->idle, m_previousCpuInfo->idle);
    const double nice = delta(ticks->nice, m_previousCpuInfo->nice);
    m_previousCpuInfo = ticks;
    const double total = user + system + idle + nice;
    if (total <= 0)
        return 0.15;
    m_lastCpuMeasured = true;
    // The floor of 0.01 shows a fully idle processor as 1 percent.
    m_lastCpuUserRatio = clampRatio((user + nice) / total, 0.01);
    m_lastCpuSysRatio = clampRatio(system / total, 0.01);
    return clampRatio((user + system + nice) / total, 0.01);
}

std::pair<quint64, quint64>
SystemMonitorService::totalNetworkBytes(const QList<SystemProbe::InterfaceCounters>& counters)
{
    quint64 in = 0;
    quint64 out = 0;
    for (const auto& interface : counters) {
        in += interface.receivedBytes;
        out += interface.sentBytes;
    }
    return {in, out};
}

// Bytes per second since the previous sample: 3,000,000 bytes over 1,500 ms give 2,000,000. The
// first call has no baseline and returns 0 both ways.
std::pair<double, double> SystemMonitorService::networkSpeed(const QList<SystemProbe::InterfaceCounters>& counters)
{
    const qint64 now = m_wallClockMs();
    QHash<QString, InterfaceBaseline> current;
    quint64 in = 0;
    quint64 out = 0;
    for (const auto& interface : counters) {
        current.insert(interface.name, {interface.receivedBytes, interface.sentBytes});
        in += interface.receivedBytes;
        out += interface.sentBytes;
    }
    if (!m_lastNetworkTimestampMs) {
        m_lastNetworkTimestampMs = now;
        m_lastInBytes = in;
        m_lastOutBytes = out;
        m_lastInterfaceCounters = current;
        return {0.0, 0.0};
    }
    const double elapsed = double(now - *m_lastNetworkTimestampMs) / 1000.0;
    // Two calls in one millisecond, or a clock set back, give 0. The baseline stays, so the bytes
    // are left for a later call to count.
    if (elapsed <= 0)
        return {0.0, 0.0};
    // Only interfaces present both times count; a counter that went down (the interface was
    // recreated) adds nothing.
    quint64 deltaIn = 0;
    quint64 deltaOut = 0;
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        const auto before = m_lastInterfaceCounters.constFind(it.key());
        if (before == m_lastInterfaceCounters.cend())
            continue;
        deltaIn += it->in >= before->in ? it->in - before->in : 0;
        deltaOut += it->out >= before->out ? it->out - before->out : 0;
    }
    m_lastNetworkTimestampMs = now;
    m_lastInBytes = in;
    m_lastOutBytes = out;
    // An interface that has just appeared joins the baseline here and counts from the next
    // measured call.
    m_lastInterfaceCounters = current;
    return {double(deltaIn) / elapsed, double(deltaOut) / elapsed};
}

std::pair<std::optional<QString>, QString> SystemMonitorService::localNetworkInfo() const
{
    const QString fallbackLabel = AppLocalization::string(QStringLiteral("以太网 / Wi-Fi"));
    const auto addresses = m_probe->interfaceAddresses();
    if (!addresses || addresses->isEmpty())
        return {std::nullopt, fallbackLabel};
    // The interface of the default route carries the traffic; without a default route, the
    // first interface with a usable address.
    const QString routed = m_probe->defaultRouteInterface();
    const SystemProbe::InterfaceAddress* chosen = nullptr;
    for (const auto& address : *addresses) {
        if (address.interfaceName.isEmpty() || address.interfaceName.startsWith(QLatin1String("lo"))
            || !usableAddress(address.ipv4))
            continue;
        // When the interface of the default route has no usable address, no other one takes its
        // place: the address stays absent and the label is the general one.
        if (!routed.isEmpty() ? address.interfaceName == routed : true) {
            chosen = &address;
            break;
        }
    }
    if (!chosen)
        return {std::nullopt, fallbackLabel};
    // The interface's own name stays as the system gives it.
    const QString label = AppLocalization::format(chosen->isWireless ? QStringLiteral("Wi-Fi 无线网络 (%@)")
                                                                     : QStringLiteral("以太网接口 (%@)"),
                                                  {chosen->interfaceName});
    return {chosen->ipv4, label};
}

std::optional<BatteryPowerInfo> SystemMonitorService::batteryInfo() const
{
    const auto reading = m_probe->battery();
    if (!reading)
        return std::nullopt;
    // A health word outside this list asks for service, as does a wear ratio of 0.79; 0.80 does
    // not, and a missing ratio counts as 1.0.
    static const QStringList fineHealth = {QString(), QStringLiteral("Good"), QStringLiteral("Unknown"),
                                           QStringLiteral("Warm"), QStringLiteral("Cool")};
    const bool charging = reading->status == QLatin1String("Charging");
    const bool full = reading->status == QLatin1String("Full");
    BatteryPowerInfo info;
    info.capacity = std::clamp<qint64>(reading->capacity.value_or(100), 0, 100);
    // When the supply's own state is not reported, it is derived from the battery: charging, full
    // and "Not charging" each imply external power.
    info.isACPowered =
        reading->externalPowerOnline.value_or(charging || full || reading->status == QLatin1String("Not charging"));
    info.isCharging = charging;
    info.isCharged = full;
    // Below 80 % of its design charge a battery wants servicing, as a failed health does.
    const bool needsService = !fineHealth.contains(reading->health) || reading->wearRatio.value_or(1.0) < 0.8;
    info.condition = needsService ? L10N_KEY("建议维护") : L10N_KEY("状态良好");
    info.isLowPowerMode = reading->lowPowerProfile;
    return info;
}

// Percentages cover the time since the last full sample, because summaries do not come here. The
// first full sample shows 0 percent for every process, having no baselines.
QList<ProcessMemoryInfo> SystemMonitorService::topProcesses()
{
    const QList<ProcessRanking::Entry> entries =
        ProcessRanking::collectRunningProcesses(*m_probe, m_probe->processes());
    ProcessRanking::Baselines next;
    const QList<ProcessRanking::RawRecord> records =
        ProcessRanking::sample(entries, m_previousProcessCpuTimes, monotonicNs(), next);
    m_previousProcessCpuTimes = std::move(next);
    // `sysconf` gives -1 on failure; percentages are then capped as for one processor.
    const int processors = int(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    const QString home = QDir::homePath();
    return ProcessRanking::rank(
        records, processors,
        [&home](const QString& name, const QString& bundleId, qint64 memory, bool isRegular, int count) {
            return KnownProcessTable::describe(name, bundleId, memory, isRegular, count, home);
        });
}

// The readings come first because they fill members copied further down: the memory breakdown, the
// processor ratios and their flag. Speeds are appended before the histories are copied, so the
// last point of each history is this sample's own speed.
SystemResourceSnapshot SystemMonitorService::snapshot(bool full)
{
    const MemoryStats memory = memoryStats();
    const DiskStats disk = diskStats();
    const double cpu = cpuUsage();
    // One reading of the counters serves the speeds and the totals.
    const QList<SystemProbe::InterfaceCounters> counters =
        m_probe->interfaceCounters().value_or(QList<SystemProbe::InterfaceCounters>());
    const auto [download, upload] = networkSpeed(counters);
    const auto [totalIn, totalOut] = totalNetworkBytes(counters);
    appendBounded(m_downloadSpeedHistory, download);
    appendBounded(m_uploadSpeedHistory, upload);

    SystemResourceSnapshot result;
    result.memoryTotalBytes = memory.total;
    result.memoryUsedBytes = memory.used;
    result.memoryFreeBytes = memory.free;
    result.memoryUsageRatio = memory.ratio;
    result.memoryBreakdown = m_lastMemoryBreakdown;
    result.diskTotalBytes = disk.total;
    result.diskUsedBytes = disk.used;
    result.diskFreeBytes = disk.free;
    result.diskUsageRatio = disk.ratio;
    result.cpuLoadRatio = cpu;
    result.cpuUserRatio = m_lastCpuUserRatio;
    result.cpuSysRatio = m_lastCpuSysRatio;
    result.downloadBytesPerSec = download;
    result.uploadBytesPerSec = upload;
    result.downloadSpeedHistory = m_downloadSpeedHistory;
    result.uploadSpeedHistory = m_uploadSpeedHistory;
    result.totalInBytes = totalIn;
    result.totalOutBytes = totalOut;
    result.memoryMeasured = memory.measured;
    result.diskMeasured = disk.measured;
    result.cpuMeasured = m_lastCpuMeasured;
    if (!full)
        return result;

    const auto [ip, interfaceLabel] = localNetworkInfo();
    // Finiteness is tested before the clamp, which would let NaN through; a missing or non-finite
    // reading falls back to the boot clock.
    const std::optional<double> uptime = m_probe->uptimeSeconds();
    // A reading outside any real uptime (from another probe) never reaches the conversion.
    const double seconds = uptime && std::isfinite(*uptime) ? std::clamp(*uptime, 0.0, 1e12) : bootClockSeconds();
    result.localIP = ip;
    result.primaryInterface = interfaceLabel;
    result.battery = batteryInfo();
    result.uptimeString = SystemMonitorText::uptime(qint64(seconds));
    result.thermalStateText = SystemMonitorText::thermal(m_probe->thermalState());
    result.topProcesses = topProcesses();
    return result;
}
