/*
 * Checks how a sidebar destination turns into a raw string and back, how the saved selection is
 * read, and what each destination offers for display. The raw string ties these together: store()
 * leaves it in SettingsStore under settingsKey, and stored() turns it back into a destination.
 * Expected tool counts come from ToolDescriptors, so no tool total is written here.
 */
#include "Features/Home/SidebarDestination.h"

#include "Core/Models/ToolDescriptor.h"
#include "Core/Services/SettingsStore.h"

#include <gtest/gtest.h>

using D = SidebarDestination;

TEST(SidebarDestination, RawStringsRoundTrip)
{
    for (const D& d : D::allDestinations())
        EXPECT_EQ(D::fromRawString(d.rawString()), d) << d.rawString().toStdString();
    // This text is also what store() saves, so changing it would orphan selections already saved.
    EXPECT_EQ(D::category(ToolCategory::Conversion).rawString(), u"category:文件工具");
    EXPECT_EQ(D::allDestinations().size(), 9);
}

TEST(SidebarDestination, UnknownStringsFallBack)
{
    struct Case {
        const char* raw;
        D expected;
    };
    // Matching is case-sensitive, so "ALLTOOLS" lands on the dashboard. Once the "category:"
    // prefix is there, an unknown remainder such as "documents" gives all tools instead.
    const Case cases[] = {
        {"", D::homeDashboard()},
        {"homeDashboard", D::homeDashboard()},
        {"SystemMonitor", D::homeDashboard()},
        {"ALLTOOLS", D::homeDashboard()},
        {"category:", D::allTools()},
        {"category:documents", D::allTools()},
        {"category:相册整理", D::category(ToolCategory::Organization)},
        {"recent", D::recent()},
        {"settings", D::settings()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(D::fromRawString(QString::fromUtf8(c.raw)), c.expected) << c.raw;
    EXPECT_NE(D::category(ToolCategory::Documents), D::category(ToolCategory::Conversion));
    EXPECT_NE(D::category(ToolCategory::Documents), D::allTools());
}

TEST(SidebarDestination, StoredSelectionDefaultsToTheDashboard)
{
    // Must come before store() below, and needs settings in which no selection has been saved yet.
    EXPECT_EQ(D::stored(), D::homeDashboard());
    D::category(ToolCategory::Enhancement).store();
    EXPECT_EQ(SettingsStore::shared().string(D::settingsKey), u"category:图片工具");
    EXPECT_EQ(D::stored(), D::category(ToolCategory::Enhancement));
}

TEST(SidebarDestination, CountsShortcutsAndPresentation)
{
    const auto& tools = ToolDefinition::desktopRelease();
    int sum = 0;
    // The sum meets the total only if no tool is left out of the categories or counted in two.
    for (ToolCategory c : ToolCategories::allCases())
        sum += *D::category(c).count(tools);
    EXPECT_EQ(*D::allTools().count(tools), ToolDescriptors::count(ToolList::Desktop));
    EXPECT_EQ(sum, ToolDescriptors::count(ToolList::Desktop));
    EXPECT_EQ(*D::category(ToolCategory::Enhancement).count(tools),
              ToolDescriptors::count(ToolList::Desktop, ToolCategory::Enhancement));
    // No count at all, which differs from a count of 0.
    EXPECT_FALSE(D::homeDashboard().count(tools).has_value());
    EXPECT_FALSE(D::recent().count(tools).has_value());

    EXPECT_EQ(D::homeDashboard().shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(D::recent().shortcut(), QKeySequence(Qt::CTRL | Qt::Key_4));
    EXPECT_EQ(D::settings().shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_TRUE(D::category(ToolCategory::Documents).shortcut().isEmpty());

    EXPECT_EQ(D::category(ToolCategory::Organization).symbol(), u"internaldrive");
    EXPECT_EQ(D::allTools().iconGradient(), AppTheme::iconGradient(QStringLiteral("all-tools"), std::nullopt));
    EXPECT_EQ(D::category(ToolCategory::Documents).iconGradient(),
              AppTheme::iconGradient(std::nullopt, ToolCategory::Documents));
    EXPECT_EQ(D::systemMonitor().iconGradient(), (IconGradient{AppTheme::systemOrange(), AppTheme::systemRed()}));
}
