#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Features/Organization/StartupItems/StartupItemsService.h"
#include "Features/Organization/StartupItems/StartupItem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The startup items screen without its widgets: the list, the filter and search, the count
// and tip, and the banner of the last switch. Every change happens on the GUI thread and ends
// with stateChanged(); a result that ends after the model is gone is dropped.
class StartupItemsScreenModel : public ToolStateModel {
    Q_OBJECT
public:
    enum class Filter { all, userOnly, systemOnly };
    static QList<Filter> allFilters() { return {Filter::all, Filter::userOnly, Filter::systemOnly}; }
    static QString filterTitleKey(Filter filter);

    struct Feedback {
        // warning: the switch did its part, yet the item stays as it was.
        enum class Tone { success, warning, error };
        QString text;
        Tone tone = Tone::success;
    };

    // A service of its own over the real user's folders and user manager.
    explicit StartupItemsScreenModel(QObject* parent = nullptr);
    explicit StartupItemsScreenModel(std::shared_ptr<StartupItemsService> service, QObject* parent = nullptr);
    ~StartupItemsScreenModel() override;

    const QList<StartupItem>& items() const { return m_items; }
    bool isLoading() const { return m_isLoading; }
    bool unitsUnavailable() const { return m_unitsUnavailable; }
    Filter filter() const { return m_filter; }
    QString searchText() const { return m_searchText; }
    const std::optional<Feedback>& feedback() const { return m_feedback; }
    // Grows with every scan result, so a view knows when to rebuild its rows.
    int generation() const { return m_generation; }

    QList<StartupItem> filteredItems() const;
    int enabledCount() const;
    // Six or more items switched on is a lot.
    bool hasManyEnabled() const { return enabledCount() >= 6; }
    QString tipKey() const;

    void loadItems();
    void setFilter(Filter filter);
    void setSearchText(const QString& text);
    // A second flip of a row still switching waits for the first and then goes by its result.
    void toggleItem(const QString& itemId, bool enable);
    bool isSwitching(const QString& itemId) const { return m_switching.contains(itemId); }

private:
    void startSwitch(const StartupItem& item, bool enable);
    void applySwitch(const StartupItem& item, bool enable, int generation, const StartupSwitchResult& result);

    std::shared_ptr<StartupItemsService> m_service;
    QList<StartupItem> m_items;
    bool m_isLoading = true;
    bool m_unitsUnavailable = false;
    Filter m_filter = Filter::all;
    QString m_searchText;
    std::optional<Feedback> m_feedback;
    int m_generation = 0;
    int m_pendingScans = 0;
    // Rows with a switch under way, and the state asked for meanwhile (if any).
    QHash<QString, std::optional<bool>> m_switching;
};
