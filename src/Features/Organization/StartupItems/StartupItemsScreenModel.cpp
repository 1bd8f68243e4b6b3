/*
 * Keeps the rows of the startup items screen and runs scans and switches through a service that
 * answers by callback. Each finished scan replaces the rows and advances a generation number; a
 * switch remembers the number it started with and updates its row only if that still holds. The
 * map of running switches also stores the latest request made for an item meanwhile, which may
 * start a follow-up switch. Filter and search text leave the rows alone and apply only when the
 * filtered list is built.
 */
#include "Features/Organization/StartupItems/StartupItemsScreenModel.h"

#include "Core/Localization/AppLocalization.h"

#include <algorithm>

StartupItemsScreenModel::StartupItemsScreenModel(QObject* parent)
    : StartupItemsScreenModel(std::make_shared<StartupItemsService>(), parent)
{
}

StartupItemsScreenModel::StartupItemsScreenModel(std::shared_ptr<StartupItemsService> service, QObject* parent)
    : ToolStateModel(parent), m_service(std::move(service))
{
}

StartupItemsScreenModel::~StartupItemsScreenModel() = default;

QString StartupItemsScreenModel::filterTitleKey(Filter filter)
{
    switch (filter) {
    case Filter::all:
        return QStringLiteral("startup-items.filter-all");
    case Filter::userOnly:
        return QStringLiteral("startup-items.filter-user-only");
    case Filter::systemOnly:
        return QStringLiteral("startup-items.filter-system-only");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QList<StartupItem> StartupItemsScreenModel::filteredItems() const
{
    // Trimmed so that a search of only spaces filters nothing out.
    const QString needle = m_searchText.trimmed();
    QList<StartupItem> result;
    for (const StartupItem& item : m_items) {
        if (m_filter == Filter::userOnly && item.type != StartupItemType::userAgent)
            continue;
        // Everything but the user's autostart entries counts as system here, units from the user's
        // own folder included.
        if (m_filter == Filter::systemOnly && item.type == StartupItemType::userAgent)
            continue;
        if (!needle.isEmpty() && !item.displayName.contains(needle, Qt::CaseInsensitive)
            && !item.label.contains(needle, Qt::CaseInsensitive))
            continue;
        result.append(item);
    }
    return result;
}

// Counts all rows, whatever the filter or search. Entries that are switched on but not meant for
// this desktop are left out.
int StartupItemsScreenModel::enabledCount() const
{
    return int(
        std::count_if(m_items.begin(), m_items.end(), [](const StartupItem& item) { return item.startsHere(); }));
}

QString StartupItemsScreenModel::tipKey() const
{
    return hasManyEnabled() ? QStringLiteral("startup-items.tip-high") : QStringLiteral("startup-items.tip-good");
}

void StartupItemsScreenModel::loadItems()
{
    m_isLoading = true;
    ++m_pendingScans;
    changed();
    m_service->scanStartupItems(this, [this](const StartupScanResult& result) {
        m_items = result.items;
        m_unitsUnavailable = result.unitsUnavailable;
        // Advanced when the result arrives, not when the scan is requested: a switch that ends
        // before then may still update its row.
        ++m_generation;
        // Scans can overlap: with two pending, the first answer leaves 1 and the screen stays
        // loading until the second brings it to 0.
        m_isLoading = --m_pendingScans > 0;
        changed();
    });
}

void StartupItemsScreenModel::setFilter(Filter filter)
{
    m_filter = filter;
    changed();
}

void StartupItemsScreenModel::setSearchText(const QString& text)
{
    m_searchText = text;
    changed();
}

void StartupItemsScreenModel::toggleItem(const QString& itemId, bool enable)
{
    // One switch at a time per item. Requests made meanwhile overwrite each other, so on, off, on
    // leaves just the last "on" to consider. An id that matches no row is ignored.
    if (m_switching.contains(itemId)) {
        m_switching[itemId] = enable;
        return;
    }
    for (const StartupItem& item : m_items)
        if (item.id == itemId) {
            startSwitch(item, enable);
            return;
        }
}

void StartupItemsScreenModel::startSwitch(const StartupItem& item, bool enable)
{
    // Present with no value means running with nothing queued. It is set before the service is
    // called, so a further toggle is queued and not started alongside.
    m_switching.insert(item.id, std::nullopt);
    const int generation = m_generation;
    // The item is captured by value, because a scan may replace m_items before the answer comes.
    m_service->toggleItem(item, enable, this, [this, item, enable, generation](const StartupSwitchResult& result) {
        applySwitch(item, enable, generation, result);
    });
}

void StartupItemsScreenModel::applySwitch(const StartupItem& item, bool enable, int generation,
                                          const StartupSwitchResult& result)
{
    // Taken out on success and failure alike; an id left in the map would make every later toggle
    // only queue.
    const std::optional<bool> queued = m_switching.take(item.id);
    // A rescan since the switch began has the newer truth; its rows stay as they are.
    std::optional<StartupItem> now;
    if (generation == m_generation && result.item) {
        for (StartupItem& row : m_items)
            if (row.id == item.id) {
                // The row is found by its old id but may get a new one, since an autostart entry's
                // id is its path and switching can rename the file. `now` copies the new row, so a
                // follow-up uses the current path.
                row = *result.item;
                now = row;
                break;
            }
    }
    if (!result.succeeded) {
        m_feedback = Feedback{AppLocalization::format(QStringLiteral("startup-items.feedback-failed"), {result.error}),
                              Feedback::Tone::error};
    } else if (result.staysOffByOwnSetting) {
        m_feedback =
            Feedback{AppLocalization::format(QStringLiteral("startup-items.feedback-stays-off"), {item.displayName}),
                     Feedback::Tone::warning};
    } else {
        const QString key = enable ? QStringLiteral("startup-items.feedback-enabled")
                                   : QStringLiteral("startup-items.feedback-disabled");
        m_feedback = Feedback{AppLocalization::format(key, {item.displayName}), Feedback::Tone::success};
    }
    changed();
    // After switching off, a queued "on" differs from the row and starts a new switch; a queued
    // "off" is already met and does nothing.
    if (queued && now && now->isEnabled != *queued)
        startSwitch(*now, *queued);
}
