/*
 * Checks the colour table behind the tool icons through plain value comparisons, with no widget
 * involved. The first test feeds pairs of optional id and optional category to the gradient
 * lookup, the second pins one accent for each of four categories and the shared teal.
 */
#include "Shared/AppTheme.h"

#include <gtest/gtest.h>

TEST(AppTheme, GradientsByIdThenCategory)
{
    using AppTheme::srgb;
    struct Case {
        std::optional<QString> id;
        std::optional<ToolCategory> category;
        IconGradient expected;
    };
    // An id with its own gradient beats the category: "text-diff" under Documents differs from the
    // last row, which has Documents alone. "all-tools" gets the same pair as no id and no
    // category, even with Documents given. "Text-Diff" does not get the colours of "text-diff", so
    // ids match by case.
    const Case cases[] = {
        {QStringLiteral("text-diff"), ToolCategory::Documents, {srgb(0.98, 0.62, 0.18), srgb(0.88, 0.42, 0.08)}},
        {QStringLiteral("image-format"), ToolCategory::Enhancement, {srgb(0.08, 0.75, 0.72), srgb(0.02, 0.56, 0.58)}},
        {std::nullopt, std::nullopt, {srgb(0.05, 0.75, 0.7), srgb(0.02, 0.55, 0.55)}},
        {QStringLiteral("all-tools"), ToolCategory::Documents, {srgb(0.05, 0.75, 0.7), srgb(0.02, 0.55, 0.55)}},
        {QStringLiteral("Text-Diff"), ToolCategory::Conversion, {srgb(0.48, 0.42, 0.96), srgb(0.32, 0.26, 0.84)}},
        {QStringLiteral("settings"), std::nullopt, {srgb(0.55, 0.6, 0.68), srgb(0.4, 0.44, 0.52)}},
        {QStringLiteral("mac-junk-cleaner"),
         ToolCategory::Organization,
         {srgb(0.96, 0.38, 0.38), srgb(0.88, 0.2, 0.28)}},
        {std::nullopt, ToolCategory::Organization, {srgb(0.2, 0.78, 0.55), srgb(0.08, 0.6, 0.42)}},
        {std::nullopt, ToolCategory::Documents, {srgb(0.24, 0.56, 0.98), srgb(0.12, 0.38, 0.88)}},
    };
    // Rows without an id print "-" on failure.
    for (const Case& c : cases)
        EXPECT_EQ(AppTheme::iconGradient(c.id, c.category), c.expected)
            << c.id.value_or(QStringLiteral("-")).toStdString();
}

TEST(AppTheme, AccentsAndTeal)
{
    using AppTheme::srgb;
    EXPECT_EQ(AppTheme::accent(ToolCategory::Documents), srgb(0.18, 0.48, 0.96));
    EXPECT_EQ(AppTheme::accent(ToolCategory::Enhancement), srgb(0.2, 0.57, 0.88));
    EXPECT_EQ(AppTheme::accent(ToolCategory::Organization), srgb(0.18, 0.66, 0.57));
    EXPECT_EQ(AppTheme::accent(ToolCategory::Conversion), srgb(0.3, 0.46, 0.88));
    EXPECT_EQ(AppTheme::teal(), srgb(0.02, 0.67, 0.63));
    EXPECT_EQ(AppTheme::teal(), AppTheme::teal());
}
