#pragma once

#include "Core/Models/ToolDefinition.h"
#include "Shared/AppTheme.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>

// The page the window shows while no tool is open; persisted as its raw string under
// "mac.selected.destination".
class SidebarDestination {
public:
    enum class Kind { HomeDashboard, SystemMonitor, AllTools, Category, Recent, Settings };

    SidebarDestination() = default;
    static SidebarDestination homeDashboard() { return SidebarDestination(Kind::HomeDashboard); }
    static SidebarDestination systemMonitor() { return SidebarDestination(Kind::SystemMonitor); }
    static SidebarDestination allTools() { return SidebarDestination(Kind::AllTools); }
    static SidebarDestination category(ToolCategory c) { return SidebarDestination(Kind::Category, c); }
    static SidebarDestination recent() { return SidebarDestination(Kind::Recent); }
    static SidebarDestination settings() { return SidebarDestination(Kind::Settings); }

    // Never fails: unknown text gives the home dashboard, an unknown category all tools.
    static SidebarDestination fromRawString(const QString& raw);
    QString rawString() const;

    Kind kind() const { return m_kind; }
    // The category of a Category destination.
    std::optional<ToolCategory> toolCategory() const { return m_category; }

    QString title() const;
    QString symbol() const;
    IconGradient iconGradient() const;
    // How many of `availableTools` the page lists; none for pages without a count.
    std::optional<int> count(const QList<ToolDefinition>& availableTools) const;
    // Ctrl+1 … Ctrl+4 and Ctrl+comma; empty for categories.
    QKeySequence shortcut() const;

    // The sidebar's order: dashboard, monitor, all tools, the four categories, recent, settings.
    static QList<SidebarDestination> allDestinations();

    inline static const QString settingsKey = QStringLiteral("mac.selected.destination");
    static SidebarDestination stored();
    void store() const;

    friend bool operator==(const SidebarDestination&, const SidebarDestination&) = default;

private:
    explicit SidebarDestination(Kind k, std::optional<ToolCategory> c = std::nullopt) : m_kind(k), m_category(c) {}

    Kind m_kind = Kind::HomeDashboard;
    std::optional<ToolCategory> m_category;
};

size_t qHash(const SidebarDestination& destination, size_t seed = 0);
