/*
 * Turns measured figures into short display strings. Thresholds are tested from the largest unit
 * or the best rating downwards, so the first match decides, and negative times are raised to zero
 * before they are formatted. The results are Chinese source text; translating it is left to the
 * caller.
 */
#include "Features/Organization/SystemMonitor/SystemMonitorText.h"

#include "Shared/ByteCountFormatter.h"

QString SystemMonitorText::formatSpeed(double bytesPerSecond)
{
    // Steps are 1024-based: 1536 gives "1.5 KB/s" and 1048576 gives "1.0 MB/s". The unit is chosen
    // before rounding, so 1048575 still reads "1024.0 KB/s".
    if (bytesPerSecond >= 1048576.0)
        return QString::asprintf("%.1f MB/s", bytesPerSecond / 1048576.0);
    if (bytesPerSecond >= 1024.0)
        return QString::asprintf("%.1f KB/s", bytesPerSecond / 1024.0);
    return QString::asprintf("%.0f B/s", bytesPerSecond);
}

QString SystemMonitorText::uptime(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    // Two units at most, with the remainder cut off: 90061 s shows 1 day and 1 hour, 3725 s shows
    // 1 hour and 2 minutes.
    if (s >= 86400)
        return QString::number(s / 86400) + QStringLiteral("天 ") + QString::number((s % 86400) / 3600) + QStringLiteral("小时");
    if (s >= 3600)
        return QString::number(s / 3600) + QStringLiteral("小时 ") + QString::number((s % 3600) / 60) + QStringLiteral("分钟");
    // Anything below a minute, including a negative input, shows as 1 minute.
    const qint64 minutes = (s % 3600) >= 60 ? (s % 3600) / 60 : 1;
    return QString::number(minutes) + QStringLiteral("分钟");
}

QString SystemMonitorText::thermal(SystemProbe::ThermalState state)
{
    switch (state) {
    case SystemProbe::ThermalState::Nominal:
        // The monitor's status bar compares the sample's thermal text with this same literal to
        // choose its colour, so the two must stay equal.
        return QStringLiteral("清凉稳定");
    case SystemProbe::ThermalState::Fair:
        return QStringLiteral("温度适中");
    case SystemProbe::ThermalState::Serious:
        return QStringLiteral("温度偏高");
    case SystemProbe::ThermalState::Critical:
        return QStringLiteral("严重过热");
    case SystemProbe::ThermalState::Unknown:
        break;
    }
    return QStringLiteral("正常");
}

QString SystemMonitorText::speedTestResult(std::optional<qint64> latencyMs)
{
    if (!latencyMs)
        return QStringLiteral("外网连接异常");
    const qint64 ms = std::max<qint64>(*latencyMs, 0);
    // The limits belong to the slower class: 49 is the best rating, 50 the middle one, 120 the
    // slowest.
    const QString rating = ms < 50 ? QStringLiteral("极佳") : ms < 120 ? QStringLiteral("良好") : QStringLiteral("稍慢");
    return QStringLiteral("延迟 ") + QString::number(ms) + QStringLiteral(" ms (") + rating + QLatin1Char(')');
}

QString SystemMonitorText::boostResult(qint64 usedMemoryDrop)
{
    if (usedMemoryDrop <= 0)
        return QStringLiteral("⚡️ 内存整理完成：前后两次测量之间，已用运行内存没有下降。");
    return QStringLiteral("📉 内存整理完成：前后两次测量之间，已用运行内存减少了 ")
           + ByteCountFormatter::memoryString(usedMemoryDrop) + QStringLiteral("（由系统调度决定）。");
}

QString SystemMonitorText::coreCount(const SystemHardwareInfo& info)
{
    return QString::number(info.physicalCoreCount) + QStringLiteral(" 物理核心");
}

QString SystemMonitorText::physicalMemory(const SystemHardwareInfo& info)
{
    // Shifting by 30 divides by 1024³ and rounds down: 17179869184 bytes give 16.
    return QString::number(info.physicalMemoryBytes >> 30) + QStringLiteral(" GB");
}

QString SystemMonitorText::storage(const SystemHardwareInfo& info)
{
    return info.storageDescription;
}
