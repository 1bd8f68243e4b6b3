/*
 * Turns monitor readings into display strings; the functions keep no state, so they can be called
 * in any order. Counted texts and the latency line are put into the current language here, so they
 * keep that language once made. The thermal state goes out as an untranslated source text for the
 * caller to look up. Units such as "MB/s" and "GB" are the same in every language.
 */
#include "Platform/SystemMonitor/SystemMonitorText.h"

#include "Core/Localization/AppLocalization.h"

namespace {

QString days(qint64 n)
{
    return AppLocalization::formatCount(n, L10N_KEY("monitor.uptime.day.one"), L10N_KEY("monitor.uptime.day.other"),
                                        {n});
}

QString hours(qint64 n)
{
    return AppLocalization::formatCount(n, L10N_KEY("monitor.uptime.hour.one"), L10N_KEY("monitor.uptime.hour.other"),
                                        {n});
}

QString minutes(qint64 n)
{
    return AppLocalization::formatCount(n, L10N_KEY("monitor.uptime.minute.one"),
                                        L10N_KEY("monitor.uptime.minute.other"), {n});
}

} // namespace

QString SystemMonitorText::formatSpeed(double bytesPerSecond)
{
    // The unrounded value picks the unit: 1536 gives "1.5 KB/s", while 1023.6 stays below the step
    // and prints "1024 B/s".
    if (bytesPerSecond >= 1048576.0)
        return QString::asprintf("%.1f MB/s", bytesPerSecond / 1048576.0);
    if (bytesPerSecond >= 1024.0)
        return QString::asprintf("%.1f KB/s", bytesPerSecond / 1024.0);
    return QString::asprintf("%.0f B/s", bytesPerSecond);
}

QString SystemMonitorText::uptime(qint64 seconds)
{
    // A negative uptime counts as zero and so ends up as one minute.
    const qint64 s = std::max<qint64>(seconds, 0);
    // Only the two largest units are kept, rounded down: 189000 s is 2 days and 16200 s over,
    // shown as 4 hours, the 30 minutes dropped.
    if (s >= 86400)
        return days(s / 86400) + QLatin1Char(' ') + hours((s % 86400) / 3600);
    if (s >= 3600)
        return hours(s / 3600) + QLatin1Char(' ') + minutes((s % 3600) / 60);
    return minutes((s % 3600) >= 60 ? (s % 3600) / 60 : 1);
}

QString SystemMonitorText::thermal(SystemProbe::ThermalState state)
{
    switch (state) {
    case SystemProbe::ThermalState::Nominal:
        return L10N_KEY("清凉稳定");
    case SystemProbe::ThermalState::Fair:
        return L10N_KEY("温度适中");
    case SystemProbe::ThermalState::Serious:
        return L10N_KEY("温度偏高");
    case SystemProbe::ThermalState::Critical:
        return L10N_KEY("严重过热");
    case SystemProbe::ThermalState::Unknown:
        break;
    }
    // Reached for an unknown state, which gets a neutral text distinct from the four measured
    // ones.
    return L10N_KEY("正常");
}

QString SystemMonitorText::speedTestResult(std::optional<qint64> latencyMs)
{
    if (!latencyMs)
        return AppLocalization::string(QStringLiteral("外网连接异常"));
    const qint64 ms = std::max<qint64>(*latencyMs, 0);
    // Upper bounds are exclusive: 50 ms already rates as the second step, 120 ms as the third.
    const QString rating = ms < 50 ? L10N_KEY("极佳") : ms < 120 ? L10N_KEY("良好") : L10N_KEY("稍慢");
    return AppLocalization::format(QStringLiteral("延迟 %1$lld ms (%2$@)"), {ms, AppLocalization::string(rating)});
}

QString SystemMonitorText::coreCount(const SystemHardwareInfo& info)
{
    return AppLocalization::formatCount(info.physicalCoreCount, L10N_KEY("monitor.hardware.physical-cores.one"),
                                        L10N_KEY("monitor.hardware.physical-cores.other"), {info.physicalCoreCount});
}

QString SystemMonitorText::physicalMemory(const SystemHardwareInfo& info)
{
    // The shift divides by 2^30 and drops the remainder, so 16700000000 bytes read "15 GB".
    return QString::number(info.physicalMemoryBytes >> 30) + QStringLiteral(" GB");
}

QString SystemMonitorText::storage(const SystemHardwareInfo& info)
{
    return info.storageDescription;
}
