/*
 * Turns system snapshots, battery data and speed lists into the points, paths, fractions, colours
 * and localized texts that a monitor view paints. Nothing is stored between calls: results come
 * from the arguments, the theme and the current localization. Both wave paths build on
 * `wavePoints`, so the fill and the line share the same vertices. The processor, memory and disk
 * cards are assembled by one helper that applies the unmeasured state last, while the power card
 * fills its own fields because it has no measured flag.
 */
#include "Shared/MonitorDisplay.h"

#include "Core/Localization/AppLocalization.h"

#include "Platform/SystemMonitor/KnownProcessTable.h"
#include "Platform/SystemMonitor/SystemMonitorText.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"

#include <algorithm>
#include <cmath>

QColor MonitorDisplay::blue()
{
    return AppTheme::systemBlue();
}

// Purple, cyan and gray are literals here, so a change to AppTheme's system colours does not reach
// them.
QColor MonitorDisplay::purple()
{
    return QColor(175, 82, 222);
}

QColor MonitorDisplay::green()
{
    return AppTheme::systemGreen();
}

QColor MonitorDisplay::orange()
{
    return AppTheme::systemOrange();
}

QColor MonitorDisplay::cyan()
{
    return QColor(50, 173, 230);
}

QColor MonitorDisplay::gray()
{
    return QColor(142, 142, 147);
}

QColor MonitorDisplay::red()
{
    return AppTheme::systemRed();
}

QColor MonitorDisplay::brandTeal(double opacity)
{
    return AppTheme::srgb(0.18, 0.66, 0.57, opacity);
}

QList<QPointF> MonitorDisplay::wavePoints(const QList<double>& speeds, double width, double height)
{
    QList<QPointF> points;
    const qsizetype n = speeds.size();
    // A single speed would make the step below divide by zero, and an empty list has no maximum to
    // dereference.
    if (n < 2)
        return points;
    // The floor of 1024 keeps an idle list from dividing by zero and stops a trickle of traffic
    // from filling the whole chart.
    const double scale = std::max(1024.0, *std::max_element(speeds.cbegin(), speeds.cend()));
    const double step = width / double(n - 1);
    points.reserve(n);
    // y grows downwards, so the scaled speed is subtracted from the height. With height 50 and
    // speeds {0, 512}, the scale is 1024: zero lands at 50 - 0 - 2 = 48 and 512 at 50 - 0.5 × 44 -
    // 2 = 26; a peak of 1024 or more would land at 4.
    for (qsizetype i = 0; i < n; ++i)
        points.append(QPointF(double(i) * step, height - std::min(1.0, speeds[i] / scale) * (height - 6.0) - 2.0));
    return points;
}

QPainterPath MonitorDisplay::wavePath(const QList<double>& speeds, double width, double height)
{
    const QList<QPointF> points = wavePoints(speeds, width, height);
    QPainterPath path;
    if (points.isEmpty())
        return path;
    // Starting in the bottom left corner makes the first segment a vertical edge at x = 0. The
    // last point already lies at x = `width`, so the right side drops vertically as well.
    path.moveTo(0, height);
    for (const QPointF& point : points)
        path.lineTo(point);
    path.lineTo(width, height);
    path.closeSubpath();
    return path;
}

QPainterPath MonitorDisplay::waveStroke(const QList<double>& speeds, double width, double height)
{
    const QList<QPointF> points = wavePoints(speeds, width, height);
    QPainterPath path;
    if (points.isEmpty())
        return path;
    // Begins at the first point instead of the baseline, so a pen draws only the curve and not the
    // sides of the filled area.
    path.moveTo(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    return path;
}

double MonitorDisplay::ringTrim(double ratio)
{
    // The argument order matters for NaN: `std::max(0.02, ratio)` returns its first argument when
    // the comparison fails, so NaN ends as 0.02. A ratio of 0 also gives 0.02, and 1.7 gives 1.0.
    return std::min(1.0, std::max(0.02, ratio));
}

qint64 MonitorDisplay::percentFigure(double ratio)
{
    const double value = ratio * 100.0;
    // Converting NaN or infinity to an integer is undefined, so those read 0. Finite values are
    // cut but not clamped: 0.756 gives 75 and 1.25 gives 125.
    return std::isfinite(value) ? qint64(std::trunc(value)) : 0;
}

QString MonitorDisplay::percentText(double ratio)
{
    return QString::number(percentFigure(ratio)) + QLatin1Char('%');
}

// Replaces only the figure, the subtitle and the ratio; title, colours, icon and action stay, so
// an unmeasured card still offers its action.
void MonitorDisplay::markUnmeasured(RingCard& card)
{
    card.valueText = unmeasuredFigure();
    card.subtitle = AppLocalization::string(QStringLiteral("monitor.not-measured"));
    card.ratio = 0.0;
}

QString MonitorDisplay::unmeasuredFigure()
{
    return QStringLiteral("—");
}

namespace {

// A share of a resource on its ring, with the action under it in the ring's colour.
MonitorDisplay::RingCard resourceShareCard(const QString& title, double ratio, const QString& subtitle,
                                           const QColor& color, const QString& icon, const QString& actionTitle,
                                           const QString& actionIcon, bool measured)
{
    MonitorDisplay::RingCard card;
    card.title = title;
    card.valueText = MonitorDisplay::percentText(ratio);
    card.subtitle = subtitle;
    card.ratio = ratio;
    card.ringColor = color;
    card.icon = icon;
    card.actionTitle = actionTitle;
    card.actionIcon = actionIcon;
    card.actionColor = color;
    card.hasAction = true;
    // Has to come after the assignments above, which would otherwise put the unread ratio and
    // subtitle back.
    if (!measured)
        MonitorDisplay::markUnmeasured(card);
    return card;
}

} // namespace

// The arguments follow the numbered placeholders: user share first, kernel share second. Each is
// truncated separately, so 12.6 % and 8.6 % read 12 and 8.
MonitorDisplay::RingCard MonitorDisplay::cpuCard(const SystemResourceSnapshot& snapshot)
{
    return resourceShareCard(
        AppLocalization::string(QStringLiteral("CPU 负荷")), snapshot.cpuLoadRatio,
        AppLocalization::format(QStringLiteral("用户 %1$lld%% · 内核 %2$lld%%"),
                                {percentFigure(snapshot.cpuUserRatio), percentFigure(snapshot.cpuSysRatio)}),
        cyan(), QStringLiteral("cpu"), AppLocalization::string(QStringLiteral("按 CPU 排行")),
        QStringLiteral("list.number"), snapshot.cpuMeasured);
}

// `isBoosting` changes only the action's caption; the figure, the ring and `hasAction` are the
// same during a boost.
MonitorDisplay::RingCard MonitorDisplay::memoryCard(const SystemResourceSnapshot& snapshot, bool isBoosting)
{
    return resourceShareCard(
        AppLocalization::string(QStringLiteral("内存占用")), snapshot.memoryUsageRatio,
        AppLocalization::format(QStringLiteral("已用 %@"),
                                {ByteCountFormatter::memoryString(qint64(snapshot.memoryUsedBytes))}),
        orange(), QStringLiteral("memorychip"),
        AppLocalization::string(isBoosting ? QStringLiteral("优化中…") : QStringLiteral("一键释放")),
        QStringLiteral("bolt.fill"), snapshot.memoryMeasured);
}

// Ring and figure show the used share while the subtitle shows the free space, so one rises as the
// other falls.
MonitorDisplay::RingCard MonitorDisplay::diskCard(const SystemResourceSnapshot& snapshot)
{
    return resourceShareCard(
        AppLocalization::string(QStringLiteral("磁盘空间")), snapshot.diskUsageRatio,
        AppLocalization::format(QStringLiteral("可用 %@"), {ByteCountFormatter::fileString(snapshot.diskFreeBytes)}),
        purple(), QStringLiteral("internaldrive"), AppLocalization::string(QStringLiteral("清理垃圾")),
        QStringLiteral("trash.fill"), snapshot.diskMeasured);
}

MonitorDisplay::RingCard MonitorDisplay::powerCard(const std::optional<BatteryPowerInfo>& battery)
{
    RingCard card;
    card.ringColor = green();
    card.actionColor = green();
    card.hasAction = false;
    // Without a battery there is no charge to show, so the ring is simply full and the battery
    // fields are never touched.
    if (!battery) {
        card.title = AppLocalization::string(QStringLiteral("系统电源供电"));
        card.valueText = AppLocalization::string(QStringLiteral("交流供电"));
        card.subtitle = AppLocalization::string(QStringLiteral("交流主电源已连接"));
        card.ratio = 1.0;
        card.icon = QStringLiteral("powercord.fill");
        card.actionTitle = AppLocalization::string(QStringLiteral("供电状态良好"));
        card.actionIcon = QStringLiteral("checkmark.circle.fill");
        return card;
    }
    const BatteryPowerInfo& b = *battery;
    card.title = AppLocalization::string(QStringLiteral("电池与供电"));
    card.valueText = QString::number(b.capacity) + QLatin1Char('%');
    if (b.isACPowered) {
        // Charging is tested before charged, so it wins if both flags are set; with neither, the
        // text says not charging. The flags are read only on mains power. `state` holds a key that
        // the next line translates.
        const QString state = b.isCharging ? L10N_KEY("充电中") : b.isCharged ? L10N_KEY("已充满") : L10N_KEY("未充电");
        card.subtitle = AppLocalization::format(QStringLiteral("交流电 · %@"), {AppLocalization::string(state)});
        card.icon = QStringLiteral("powerplug.fill");
    } else {
        card.subtitle = AppLocalization::string(QStringLiteral("电池供电中"));
        card.icon = QStringLiteral("battery.100");
    }
    // The capacity is a whole percentage, so 80 becomes a ratio of 0.8.
    card.ratio = double(b.capacity) / 100.0;
    // Low power mode takes the place of the health text, so the condition is not visible while
    // that mode is on.
    card.actionTitle = b.isLowPowerMode ? AppLocalization::string(QStringLiteral("低电量模式已开"))
                                        : AppLocalization::format(QStringLiteral("健康度: %@"),
                                                                  {AppLocalization::string(b.condition)});
    card.actionIcon = QStringLiteral("bolt.circle");
    return card;
}

QList<double> MonitorDisplay::memoryFractions(const SystemResourceSnapshot& snapshot)
{
    // Keeps an unread total of 0 from dividing by zero.
    const double total = std::max(1.0, double(snapshot.memoryTotalBytes));
    const MemoryBreakdown& tiers = snapshot.memoryBreakdown;
    return {double(tiers.appBytes) / total, double(tiers.wiredBytes) / total, double(tiers.compressedBytes) / total,
            double(tiers.freeBytes) / total};
}

double MonitorDisplay::storageFraction(const SystemResourceSnapshot& snapshot)
{
    double used = double(snapshot.diskUsedBytes) / std::max(1.0, double(snapshot.diskTotalBytes));
    // The negated comparison sends negatives and NaN to 0 alike. A total of 0 counts as 1 byte
    // above, so 500 used bytes over it give 500, which the next test cuts to 1.
    if (!(used > 0.0))
        used = 0.0;
    if (used > 1.0)
        used = 1.0;
    return used;
}

QList<double> MonitorDisplay::segmentWidths(const QList<double>& fractions, double width)
{
    QList<double> widths;
    widths.reserve(fractions.size());
    // Raising a thin segment takes nothing from the others, and `kSegmentGap` is not subtracted,
    // so the sum can exceed `width`. For 200 px and {0.5, 0.495, 0.005, 0} the widths are 100, 99,
    // 4 and 4, together 207.
    for (double fraction : fractions)
        widths.append(std::max(kMinimumSegmentWidth, width * fraction));
    return widths;
}

QString MonitorDisplay::sessionTotals(const SystemResourceSnapshot& snapshot)
{
    return QStringLiteral("↓") + ByteCountFormatter::fileString(qint64(snapshot.totalInBytes)) + QStringLiteral("  ↑")
           + ByteCountFormatter::fileString(qint64(snapshot.totalOutBytes));
}

QString MonitorDisplay::boostResult(qint64 usedMemoryDrop)
{
    // A negative drop means that used memory grew; it shares the text for no change, so a negative
    // amount is never printed.
    if (usedMemoryDrop <= 0)
        return AppLocalization::string(
            QStringLiteral("⚡️ 内存整理完成：前后两次测量之间，已用运行内存没有下降。"));
    return AppLocalization::format(
        QStringLiteral("📉 内存整理完成：前后两次测量之间，已用运行内存减少了 %@（由系统调度决定）。"),
        {ByteCountFormatter::memoryString(usedMemoryDrop)});
}

QList<ProcessMemoryInfo> MonitorDisplay::sortedProcesses(const QList<ProcessMemoryInfo>& rows, int sortBy)
{
    // Sorts a copy, leaving the caller's list in its order. Both comparisons must stay strict,
    // because the sort requires that equal rows do not precede each other.
    QList<ProcessMemoryInfo> sorted = rows;
    if (sortBy == 0)
        std::stable_sort(sorted.begin(), sorted.end(), [](const ProcessMemoryInfo& a, const ProcessMemoryInfo& b) {
            return a.residentBytes > b.residentBytes;
        });
    else
        std::stable_sort(sorted.begin(), sorted.end(), [](const ProcessMemoryInfo& a, const ProcessMemoryInfo& b) {
            return a.cpuPercent > b.cpuPercent;
        });
    return sorted;
}

// Tests the unrounded value: exactly 10 is not heavy, while 10.04 is, although `cpuPercentText`
// shows it as "10.0%".
bool MonitorDisplay::isProcessorHeavy(double cpuPercent)
{
    return cpuPercent > 10.0;
}

// Compares against untranslated category keys, so pass the category as stored, not its localized
// text. Anything unmatched turns cyan.
QColor MonitorDisplay::categoryColor(const QString& category)
{
    if (category == L10N_KEY("网页浏览器"))
        return blue();
    if (category == L10N_KEY("开发者工具"))
        return purple();
    if (category == KnownProcessTable::messagingCategory())
        return green();
    if (category == KnownProcessTable::officeCategory())
        return orange();
    if (category == L10N_KEY("系统核心"))
        return AppTheme::mutedInk();
    return cyan();
}

// Rounds to one decimal, unlike `percentText`, which truncates: 12.36 reads "12.4%".
QString MonitorDisplay::cpuPercentText(double cpuPercent)
{
    return QString::asprintf("%.1f%%", cpuPercent);
}

// Titles are translated during the call, so a list kept across a language change still shows the
// old language.
QList<MonitorDisplay::HardwareTile> MonitorDisplay::hardwareTiles(const SystemHardwareInfo& info)
{
    return {
        {QStringLiteral("macbook"), AppLocalization::string(QStringLiteral("设备型号")), info.modelName},
        {QStringLiteral("cpu"), AppLocalization::string(QStringLiteral("芯片架构")), info.chipName},
        {QStringLiteral("square.grid.2x2"), AppLocalization::string(QStringLiteral("处理器核心")),
         SystemMonitorText::coreCount(info)},
        {QStringLiteral("memorychip"), AppLocalization::string(QStringLiteral("统一内存总量")),
         SystemMonitorText::physicalMemory(info)},
        {QStringLiteral("gearshape.2"), AppLocalization::string(QStringLiteral("系统版本")), info.osVersion},
        {QStringLiteral("internaldrive"), AppLocalization::string(QStringLiteral("存储磁盘架构")),
         SystemMonitorText::storage(info)},
    };
}
