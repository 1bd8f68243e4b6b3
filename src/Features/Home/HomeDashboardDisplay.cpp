#include "Features/Home/HomeDashboardDisplay.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/ByteCountFormatter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace HomeDashboardDisplay {

namespace {

// A ratio from outside kept to 0…1; a value that is not a number counts as 0.
double boundedHomeRatio(double ratio)
{
    return std::isfinite(ratio) ? std::clamp(ratio, 0.0, 1.0) : 0.0;
}

qint64 wholePercent(double ratio)
{
    return qint64(boundedHomeRatio(ratio) * 100.0);
}

} // namespace

QString greetingKey(int hour)
{
    if (hour <= 11)
        return L10N_KEY("home.greeting.morning");
    if (hour <= 17)
        return L10N_KEY("home.greeting.afternoon");
    return L10N_KEY("home.greeting.evening");
}

QString greeting(int hour)
{
    return AppLocalization::string(greetingKey(hour));
}

QString hardwareSummary(const std::optional<SystemHardwareInfo>& info)
{
    if (!info)
        return AppLocalization::string(QStringLiteral("mac.subtitle"));
    // Memory that could not be read is left out rather than shown as none.
    if (info->physicalMemoryBytes == 0)
        return AppLocalization::format(QStringLiteral("home.hardware.no-memory.format"),
                                       {info->chipName, info->coreCount});
    return AppLocalization::format(QStringLiteral("home.hardware.format"),
                                   {info->chipName, info->coreCount,
                                    ByteCountFormatter::memoryString(qint64(std::min<quint64>(
                                        info->physicalMemoryBytes, quint64(std::numeric_limits<qint64>::max()))))});
}

QString gaugePercent(double ratio, bool measured)
{
    if (!measured)
        return QStringLiteral("—");
    return QString::number(wholePercent(ratio)) + u'%';
}

QString formatSpeed(double v)
{
    if (v >= 1048576.0)
        return QString::asprintf("%.1f MB/s", v / 1048576.0);
    if (v >= 1024.0)
        return QString::asprintf("%.0f KB/s", v / 1024.0);
    // A negative or non-finite reading is no speed at all.
    return QString::asprintf("%.0f B/s", std::isfinite(v) && v > 0 ? v : 0.0);
}

BannerFigures bannerFigures(const SystemResourceSnapshot& snapshot)
{
    BannerFigures figures;
    if (snapshot.diskMeasured && boundedHomeRatio(snapshot.diskUsageRatio) > 0.85) {
        figures.kind = Banner::Kind::disk;
        figures.percent = wholePercent(snapshot.diskUsageRatio);
        figures.freeSpace = ByteCountFormatter::fileString(std::max<qint64>(snapshot.diskFreeBytes, 0));
    } else if (snapshot.memoryMeasured && boundedHomeRatio(snapshot.memoryUsageRatio) > 0.75) {
        figures.kind = Banner::Kind::memory;
        figures.percent = wholePercent(snapshot.memoryUsageRatio);
    } else if (!snapshot.diskMeasured || !snapshot.memoryMeasured) {
        figures.kind = Banner::Kind::unreadable;
    }
    return figures;
}

Banner banner(const BannerFigures& figures)
{
    Banner result;
    result.kind = figures.kind;
    switch (figures.kind) {
    case Banner::Kind::disk:
        result.title = AppLocalization::format(QStringLiteral("磁盘空间告急（已用 %lld%%，仅剩 %@）"),
                                               {figures.percent, figures.freeSpace});
        result.detail = AppLocalization::string(
            QStringLiteral("系统剩余空间较低，建议立即扫描并清除应用日志、构建缓存与无用大文件。"));
        result.buttonText = AppLocalization::string(QStringLiteral("立即清理"));
        break;
    case Banner::Kind::memory:
        result.title = AppLocalization::format(QStringLiteral("运行内存压力较高（已用 %lld%%）"), {figures.percent});
        result.detail =
            AppLocalization::string(QStringLiteral("当前多个后台应用驻留，可使用一键极速涡轮加速压缩非活跃虚拟内存。"));
        result.buttonText = AppLocalization::string(QStringLiteral("一键加速"));
        break;
    case Banner::Kind::unreadable:
        result.title = AppLocalization::string(QStringLiteral("home.banner.unreadable.title"));
        result.detail = AppLocalization::string(QStringLiteral("home.banner.unreadable.detail"));
        break;
    case Banner::Kind::healthy:
        result.title =
            AppLocalization::string(QStringLiteral("Mac 运行状态健康平稳，各部件负荷与可用存储均处于理想区间。"));
        break;
    }
    return result;
}

Banner banner(const SystemResourceSnapshot& snapshot)
{
    return banner(bannerFigures(snapshot));
}

std::optional<qint64> memoryEstimate(const SystemResourceSnapshot& snapshot)
{
    if (!snapshot.memoryMeasured)
        return std::nullopt;
    if (!(boundedHomeRatio(snapshot.memoryUsageRatio) > 0.4))
        return qint64(0);
    double resident = 0;
    for (const ProcessMemoryInfo& process : snapshot.topProcesses)
        resident += double(std::max<qint64>(process.residentBytes, 0));
    // Never more than the machine's memory, whatever the process list claims.
    const double bound = snapshot.memoryTotalBytes > 0 ? double(snapshot.memoryTotalBytes) : resident;
    return qint64(std::min(resident * 0.15, bound));
}

const QStringList& quickToolIds()
{
    static const QStringList ids{QStringLiteral("mac-junk-cleaner"),     QStringLiteral("mac-app-uninstaller"),
                                 QStringLiteral("large-file-discovery"), QStringLiteral("disk-duplicate-finder"),
                                 QStringLiteral("pdf-compress"),         QStringLiteral("scan-ocr")};
    return ids;
}

QList<ToolDefinition> quickTools(const QList<ToolDefinition>& catalogue)
{
    QList<ToolDefinition> tools;
    for (const QString& id : quickToolIds()) {
        const auto it = std::find_if(catalogue.cbegin(), catalogue.cend(),
                                     [&id](const ToolDefinition& tool) { return tool.id == id; });
        if (it != catalogue.cend())
            tools.append(*it);
    }
    return tools;
}

QString categorySymbol(ToolCategory category)
{
    return ToolCategories::symbol(category);
}

int categoryCount(const QList<ToolDefinition>& catalogue, ToolCategory category)
{
    return int(std::count_if(catalogue.cbegin(), catalogue.cend(),
                             [category](const ToolDefinition& tool) { return tool.category == category; }));
}

QList<RecentCard> recentCards(const QList<ProcessedItemPtr>& newestFirst)
{
    QList<RecentCard> cards;
    for (const ProcessedItemPtr& item : newestFirst) {
        if (cards.size() == 3)
            break;
        if (!item)
            continue;
        RecentCard card;
        card.item = item;
        card.symbol = item->toolID().contains(u"pdf") ? QStringLiteral("doc.richtext") : QStringLiteral("photo");
        card.fileExists = item->isFileAvailable();
        // A size is shown only when one was measured; a gone file is named as gone, not as empty.
        card.detail = card.fileExists || item->storedFileSize() > 0
                          ? ByteCountFormatter::fileString(item->fileSize())
                          : AppLocalization::string(QStringLiteral("home.recent.file-missing"));
        if (!card.fileExists && item->storedFileSize() > 0)
            card.detail =
                AppLocalization::format(QStringLiteral("home.recent.file-missing.size.format"), {card.detail});
        cards.append(card);
    }
    return cards;
}

} // namespace HomeDashboardDisplay
