#include "Features/Home/SidebarDestination.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SettingsStore.h"

#include <QHashFunctions>

namespace {
const QString kCategoryPrefix = QStringLiteral("category:");
}

SidebarDestination SidebarDestination::fromRawString(const QString& raw)
{
    if (raw == u"systemMonitor")
        return systemMonitor();
    if (raw == u"allTools")
        return allTools();
    if (raw.startsWith(kCategoryPrefix)) {
        if (auto c = ToolCategories::fromRawValue(QStringView(raw).mid(kCategoryPrefix.size())))
            return category(*c);
        return allTools();
    }
    if (raw == u"recent")
        return recent();
    if (raw == u"settings")
        return settings();
    return homeDashboard();
}

QString SidebarDestination::rawString() const
{
    switch (m_kind) {
    case Kind::HomeDashboard:
        return QStringLiteral("homeDashboard");
    case Kind::SystemMonitor:
        return QStringLiteral("systemMonitor");
    case Kind::AllTools:
        return QStringLiteral("allTools");
    case Kind::Category:
        return kCategoryPrefix + ToolCategories::rawValue(*m_category);
    case Kind::Recent:
        return QStringLiteral("recent");
    case Kind::Settings:
        return QStringLiteral("settings");
    }
    return QStringLiteral("homeDashboard");
}

QString SidebarDestination::title() const
{
    switch (m_kind) {
    case Kind::HomeDashboard:
        return AppLocalization::string(QStringLiteral("mac.home-dashboard.title"));
    case Kind::SystemMonitor:
        return AppLocalization::string(QStringLiteral("mac.system-monitor.title"));
    case Kind::AllTools:
        return AppLocalization::string(QStringLiteral("mac.all-tools"));
    case Kind::Category:
        return ToolCategories::title(*m_category);
    case Kind::Recent:
        return AppLocalization::string(QStringLiteral("recent.title"));
    case Kind::Settings:
        return AppLocalization::string(QStringLiteral("settings.title"));
    }
    return {};
}

QString SidebarDestination::symbol() const
{
    switch (m_kind) {
    case Kind::HomeDashboard:
        return QStringLiteral("house.fill");
    case Kind::SystemMonitor:
        return QStringLiteral("gauge.with.dots.needle.bottom.50percent");
    case Kind::AllTools:
        return QStringLiteral("square.grid.2x2.fill");
    case Kind::Category:
        return ToolCategories::symbol(*m_category);
    case Kind::Recent:
        return QStringLiteral("clock.arrow.circlepath");
    case Kind::Settings:
        return QStringLiteral("gearshape.fill");
    }
    return {};
}

IconGradient SidebarDestination::iconGradient() const
{
    switch (m_kind) {
    case Kind::HomeDashboard:
        return {AppTheme::systemTeal(), AppTheme::systemBlue()};
    case Kind::SystemMonitor:
        return {AppTheme::systemOrange(), AppTheme::systemRed()};
    case Kind::AllTools:
        return AppTheme::iconGradient(QStringLiteral("all-tools"), std::nullopt);
    case Kind::Category:
        return AppTheme::iconGradient(std::nullopt, m_category);
    case Kind::Recent:
        return AppTheme::iconGradient(QStringLiteral("recent"), std::nullopt);
    case Kind::Settings:
        return AppTheme::iconGradient(QStringLiteral("settings"), std::nullopt);
    }
    return AppTheme::iconGradient(std::nullopt, std::nullopt);
}

std::optional<int> SidebarDestination::count(const QList<ToolDefinition>& availableTools) const
{
    if (m_kind == Kind::AllTools)
        return int(availableTools.size());
    if (m_kind == Kind::Category)
        return int(std::count_if(availableTools.begin(), availableTools.end(),
                                 [this](const ToolDefinition& t) { return t.category == *m_category; }));
    return std::nullopt;
}

QKeySequence SidebarDestination::shortcut() const
{
    switch (m_kind) {
    case Kind::HomeDashboard:
        return QKeySequence(Qt::CTRL | Qt::Key_1);
    case Kind::SystemMonitor:
        return QKeySequence(Qt::CTRL | Qt::Key_2);
    case Kind::AllTools:
        return QKeySequence(Qt::CTRL | Qt::Key_3);
    case Kind::Recent:
        return QKeySequence(Qt::CTRL | Qt::Key_4);
    case Kind::Settings:
        return QKeySequence(Qt::CTRL | Qt::Key_Comma);
    case Kind::Category:
        break;
    }
    return {};
}

QList<SidebarDestination> SidebarDestination::allDestinations()
{
    QList<SidebarDestination> all{homeDashboard(), systemMonitor(), allTools()};
    for (ToolCategory c : ToolCategories::allCases())
        all.append(category(c));
    all.append(recent());
    all.append(settings());
    return all;
}

SidebarDestination SidebarDestination::stored()
{
    return fromRawString(SettingsStore::shared().string(settingsKey, QStringLiteral("homeDashboard")));
}

void SidebarDestination::store() const
{
    SettingsStore::shared().setString(settingsKey, rawString());
}

size_t qHash(const SidebarDestination& destination, size_t seed)
{
    return qHashMulti(seed, int(destination.kind()),
                      destination.toolCategory() ? int(*destination.toolCategory()) : -1);
}
