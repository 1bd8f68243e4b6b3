#pragma once

#include "Core/Models/ProcessedItem.h"
#include "Core/Models/ToolDefinition.h"
#include "Platform/SystemMonitor/SystemResourceSnapshot.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the home page shows, worked out from its data without widgets: the greeting, the
// hardware line, gauge values, speeds, the health banner, the memory estimate, the launcher
// lists and the recent-item cards. Texts are in the chosen language.
namespace HomeDashboardDisplay {

// "home.greeting.morning" up to 11 o'clock, "…afternoon" from 12 to 17, "…evening" from 18.
QString greetingKey(int hour);
QString greeting(int hour);
// "<chip> · <n> cores · <memory>", or the page's subtitle while nothing is known.
QString hardwareSummary(const std::optional<SystemHardwareInfo>& info);

// The whole per cent of a ratio, truncated ("73%"); "—" for a figure that was not measured.
QString gaugePercent(double ratio, bool measured);
// "1023 B/s", "1 KB/s", "1.0 MB/s" (point as decimal separator).
QString formatSpeed(double bytesPerSecond);

// The one banner under the pulse card, chosen from the latest sample.
struct Banner {
    enum class Kind { disk, memory, healthy, unreadable };
    Kind kind = Kind::healthy;
    QString title;
    QString detail;
    QString buttonText; // empty: no button
    friend bool operator==(const Banner&, const Banner&) = default;
};
// What the banner's texts are made of: its kind, the per cent its title names and, for the
// disk, the free space as shown. Samples that agree on these show the same banner.
struct BannerFigures {
    Banner::Kind kind = Banner::Kind::healthy;
    qint64 percent = 0;
    QString freeSpace;
    friend bool operator==(const BannerFigures&, const BannerFigures&) = default;
};
// Disk above 85 % wins over memory above 75 %; a figure that was not measured never raises
// or clears a warning, so the page says it could not read it instead of calling it healthy.
BannerFigures bannerFigures(const SystemResourceSnapshot& snapshot);
Banner banner(const BannerFigures& figures);
Banner banner(const SystemResourceSnapshot& snapshot);

// Memory that inactive programs might give back: 15 % of the resident memory of the listed
// programs while more than 40 % of memory is in use, else 0. An estimate, never a measured
// amount; none when memory could not be read.
std::optional<qint64> memoryEstimate(const SystemResourceSnapshot& snapshot);

// The six fixed shortcuts, in order, as far as `catalogue` has them.
const QStringList& quickToolIds();
QList<ToolDefinition> quickTools(const QList<ToolDefinition>& catalogue);
// The category cards' symbol and tool count.
QString categorySymbol(ToolCategory category);
int categoryCount(const QList<ToolDefinition>& catalogue, ToolCategory category);

// One card of the recent-items row.
struct RecentCard {
    ProcessedItemPtr item;
    QString symbol; // "doc.richtext" for PDF tools, else "photo"
    QString detail; // the size, or why no size is shown
    bool fileExists = true;
};
// The three newest records (the list comes newest first). A record whose file is gone says
// so in place of a size.
QList<RecentCard> recentCards(const QList<ProcessedItemPtr>& newestFirst);

} // namespace HomeDashboardDisplay
