/*
 * Turns a sidebar page into what the rest of the program needs of it: a text to persist, a title,
 * a symbol, a gradient, a tool count and a shortcut. Pages other than categories look their texts
 * up in the tables below, while a category destination asks ToolCategories instead, so those
 * branches come first and dereference m_category. store() and stored() pass through rawString()
 * and fromRawString(), which must stay inverse to each other. A new kind needs an entry in each
 * table and a case in the switches.
 */
#include "Features/Home/SidebarDestination.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Core/Services/SettingsStore.h"

#include <QHashFunctions>

namespace {
using SidebarKind = SidebarDestination::Kind;

// Shared by the writer and the reader of the raw string; changing it makes categories that were
// already saved unreadable.
const QString kCategoryPrefix = QStringLiteral("category:");

// The texts of every page but the categories, which take theirs from the category.
constexpr EnumText<SidebarKind> sidebarRawStrings[] = {
    {SidebarKind::HomeDashboard, u"homeDashboard"}, {SidebarKind::SystemMonitor, u"systemMonitor"},
    {SidebarKind::AllTools, u"allTools"},           {SidebarKind::Recent, u"recent"},
    {SidebarKind::Settings, u"settings"},
};

// These are localization keys, not display texts; title() resolves them on each call.
constexpr EnumText<SidebarKind> sidebarTitleKeys[] = {
    {SidebarKind::HomeDashboard, u"mac.home-dashboard.title"},
    {SidebarKind::SystemMonitor, u"mac.system-monitor.title"},
    {SidebarKind::AllTools, u"mac.all-tools"},
    {SidebarKind::Recent, u"recent.title"},
    {SidebarKind::Settings, u"settings.title"},
};

constexpr EnumText<SidebarKind> sidebarSymbols[] = {
    {SidebarKind::HomeDashboard, u"house.fill"},
    {SidebarKind::SystemMonitor, u"gauge.with.dots.needle.bottom.50percent"},
    {SidebarKind::AllTools, u"square.grid.2x2.fill"},
    {SidebarKind::Recent, u"clock.arrow.circlepath"},
    {SidebarKind::Settings, u"gearshape.fill"},
};
} // namespace

SidebarDestination SidebarDestination::fromRawString(const QString& raw)
{
    if (raw.startsWith(kCategoryPrefix)) {
        // Drops the nine characters of the prefix and looks up the rest. With nothing after the
        // colon the lookup gets an empty view.
        if (auto c = ToolCategories::fromRawValue(QStringView(raw).mid(kCategoryPrefix.size())))
            return category(*c);
        // The text did name a category, so the fallback is the page of all tools rather than the
        // dashboard.
        return allTools();
    }
    return SidebarDestination(EnumTexts::find(sidebarRawStrings, raw).value_or(Kind::HomeDashboard));
}

QString SidebarDestination::rawString() const
{
    if (m_kind == Kind::Category)
        return kCategoryPrefix + ToolCategories::rawValue(*m_category);
    const QString raw = EnumTexts::text(sidebarRawStrings, m_kind);
    // A kind without a table entry is written as the dashboard, which keeps an empty string out of
    // the settings.
    return raw.isEmpty() ? QStringLiteral("homeDashboard") : raw;
}

QString SidebarDestination::title() const
{
    if (m_kind == Kind::Category)
        return ToolCategories::title(*m_category);
    return AppLocalization::string(EnumTexts::text(sidebarTitleKeys, m_kind));
}

QString SidebarDestination::symbol() const
{
    if (m_kind == Kind::Category)
        return ToolCategories::symbol(*m_category);
    return EnumTexts::text(sidebarSymbols, m_kind);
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
    // Reached just when m_kind holds none of the listed values. The switch has no default, so a
    // compiler can warn about a kind that was left out.
    return AppTheme::iconGradient(std::nullopt, std::nullopt);
}

std::optional<int> SidebarDestination::count(const QList<ToolDefinition>& availableTools) const
{
    if (m_kind == Kind::AllTools)
        return int(availableTools.size());
    // A category without available tools gives 0, which is not the same as no count: the sidebar
    // row still draws a capsule for 0.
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
        // Falls out to the empty sequence, which the sidebar tests with isEmpty() before it
        // creates a shortcut.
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
    // The saved text may be one that is no longer known; fromRawString() still turns it into a
    // valid page.
    return fromRawString(SettingsStore::shared().string(settingsKey, QStringLiteral("homeDashboard")));
}

void SidebarDestination::store() const
{
    SettingsStore::shared().setString(settingsKey, rawString());
}

size_t qHash(const SidebarDestination& destination, size_t seed)
{
    // Hashes the same two values that operator== compares, so equal destinations get equal hashes.
    // The -1 stands for having no category.
    return qHashMulti(seed, int(destination.kind()),
                      destination.toolCategory() ? int(*destination.toolCategory()) : -1);
}
