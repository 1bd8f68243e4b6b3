#pragma once

#include "Core/Models/ToolDefinition.h"
#include "Features/Home/SidebarDestination.h"
#include "Platform/SystemMonitor/SystemResourceSnapshot.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class HistoryContext;
class HomeDashboardModel;
class HomeHealthBanner;
class HomeHealthScanCard;
class HomeRecentItemsSection;
class HomeSystemPulseCard;
class QLabel;

// The home page: the greeting with the machine's description, the health scan card, the
// live pulse card, the health banner, the launcher and the newest results. Polls the monitor
// while it is shown. Navigation goes back to the window through the two signals.
class HomeDashboardView : public QWidget {
    Q_OBJECT
public:
    // Over its own junk cleaner service, the shared monitor and the window's history.
    explicit HomeDashboardView(const QList<ToolDefinition>& catalogue, QWidget* parent = nullptr);
    // Over a model and a history of the caller's (tests); `hour` gives the hour of the
    // greeting (the current time when empty).
    HomeDashboardView(HomeDashboardModel* model, const QList<ToolDefinition>& catalogue, HistoryContext* history,
                      std::function<int()> hour = {}, QWidget* parent = nullptr);

    HomeDashboardModel* model() const { return m_model; }
    HomeHealthScanCard* healthScanCard() const { return m_scanCard; }
    HomeRecentItemsSection* recentItems() const { return m_recent; }

Q_SIGNALS:
    void toolRequested(const QString& toolID);
    void destinationRequested(const SidebarDestination& destination);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build(const QList<ToolDefinition>& catalogue, HistoryContext* history);
    QWidget* buildHeader();
    void render();

    HomeDashboardModel* m_model;
    std::function<int()> m_hour;
    QLabel* m_greeting = nullptr;
    QLabel* m_modelBadge = nullptr;
    QLabel* m_hardware = nullptr;
    // What the header shows, so that a sample redraws none of it.
    QString m_shownGreetingKey;
    std::optional<SystemHardwareInfo> m_shownHardware;
    bool m_headerShown = false;
    HomeHealthScanCard* m_scanCard = nullptr;
    HomeSystemPulseCard* m_pulse = nullptr;
    HomeHealthBanner* m_banner = nullptr;
    HomeRecentItemsSection* m_recent = nullptr;
};
