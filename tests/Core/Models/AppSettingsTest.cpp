/*
 * Checks how the language and text-size settings turn stored text into enum values and back, and
 * what a reader gets when that text is unknown. Some tests write to the shared settings store and
 * then read through the stored() functions, so their results depend on what the store holds at
 * that moment. The others pass their values in directly.
 */
#include "Core/Localization/AppLanguage.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Models/AppInterfaceTextSize.h"
#include "Core/Services/SettingsStore.h"

#include <gtest/gtest.h>

TEST(AppLanguage, RawValuesParseExactly)
{
    for (AppLanguage l : AppLanguages::allCases())
        EXPECT_EQ(AppLanguages::fromRawValue(AppLanguages::rawValue(l)), l);
    EXPECT_EQ(AppLanguages::fromRawValue(u"zh-hans"), std::nullopt);
    EXPECT_EQ(AppLanguages::fromRawValue(u"EN"), std::nullopt);
    EXPECT_EQ(AppLanguages::fromRawValue(u""), std::nullopt);
    EXPECT_EQ(AppLanguages::allCases().size(), 4);
    EXPECT_EQ(AppLanguages::displayName(AppLanguage::System), u"跟随系统 (System Default)");
}

TEST(AppLanguage, StoredValueReadsAsSystemWhenUnknownAndStaysAsStored)
{
    // Nothing is written before this read, so the shared store must not hold a recognised language
    // other than system at this point.
    EXPECT_EQ(AppLanguages::stored(), AppLanguage::System);
    SettingsStore::shared().setString(AppLanguages::settingsKey, QStringLiteral("zh-hans"));
    EXPECT_EQ(AppLanguages::stored(), AppLanguage::System);
    // Falling back to System happens on reading only; the unrecognised text stays in the store
    // unchanged.
    EXPECT_EQ(AppLanguages::storedRawValue(), u"zh-hans");
}

TEST(AppLanguage, BadgeLooksUpOnlyTheSystemName)
{
    SettingsStore::shared().setString(AppLanguages::settingsKey, QStringLiteral("zh-Hans"));
    EXPECT_EQ(AppLanguages::toolbarBadgeTitle(AppLanguage::System),
              QStringLiteral("🌐 ") + AppLocalization::string(QStringLiteral("language.system"))
                  + QStringLiteral(" (Auto)"));
    // Without this check, a failed lookup that returned the bare key would appear on both sides of
    // the comparison above and still pass.
    EXPECT_NE(AppLocalization::string(QStringLiteral("language.system")), u"language.system");
    EXPECT_EQ(AppLanguages::toolbarBadgeTitle(AppLanguage::English), u"🌐 English");
    EXPECT_EQ(AppLanguages::toolbarBadgeTitle(AppLanguage::TraditionalChinese), u"🌐 繁體中文");
}

TEST(AppInterfaceTextSize, RawValuesAndTypeSizes)
{
    using S = AppInterfaceTextSize;
    EXPECT_EQ(AppInterfaceTextSizes::fromRawValue(u"extraLarge"), S::ExtraLarge);
    EXPECT_EQ(AppInterfaceTextSizes::fromRawValue(u"extralarge"), std::nullopt);
    EXPECT_EQ(AppInterfaceTextSizes::titleKey(S::Standard), u"settings.text-size.standard");
    // The two enums are shifted against each other: Standard maps to the type size named Large,
    // and the setting's own Large maps to ExtraLarge.
    EXPECT_EQ(AppInterfaceTextSizes::dynamicTypeSize(S::Compact), DynamicTypeSize::Small);
    EXPECT_EQ(AppInterfaceTextSizes::dynamicTypeSize(S::Standard), DynamicTypeSize::Large);
    EXPECT_EQ(AppInterfaceTextSizes::dynamicTypeSize(S::Large), DynamicTypeSize::ExtraLarge);
    EXPECT_EQ(AppInterfaceTextSizes::dynamicTypeSize(S::ExtraLarge), DynamicTypeSize::ExtraExtraExtraLarge);
    // Unknown text reads as standard.
    SettingsStore::shared().setString(AppInterfaceTextSizes::settingsKey, QStringLiteral("extralarge"));
    EXPECT_EQ(AppInterfaceTextSizes::dynamicTypeSize(AppInterfaceTextSizes::stored()), DynamicTypeSize::Large);
}

TEST(AppInterfaceTextSize, SteppingHoldsAtTheEnds)
{
    struct Case {
        const char* current;
        const char* larger;
        const char* smaller;
    };
    // Stepping past either end returns the same end. Unknown or empty text counts as standard
    // before the step, so "nonsense" goes up to "large" and down to "compact".
    const Case cases[] = {
        {"compact", "standard", "compact"},    {"standard", "large", "compact"}, {"large", "extraLarge", "standard"},
        {"extraLarge", "extraLarge", "large"}, {"nonsense", "large", "compact"}, {"", "large", "compact"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppInterfaceTextSizes::steppedUp(QString::fromUtf8(c.current)), QString::fromUtf8(c.larger))
            << c.current;
        EXPECT_EQ(AppInterfaceTextSizes::steppedDown(QString::fromUtf8(c.current)), QString::fromUtf8(c.smaller))
            << c.current;
    }
}

TEST(AppInterfaceTextSize, FontScalesFollowTheSteps)
{
    // Scales are relative to 17, which makes Large exactly 1.0; Small gives 15/17, about 0.88, and
    // the biggest step 23/17, about 1.35.
    EXPECT_DOUBLE_EQ(AppInterfaceTextSizes::fontScale(DynamicTypeSize::Small), 15.0 / 17.0);
    EXPECT_DOUBLE_EQ(AppInterfaceTextSizes::fontScale(DynamicTypeSize::Large), 1.0);
    EXPECT_DOUBLE_EQ(AppInterfaceTextSizes::fontScale(DynamicTypeSize::ExtraLarge), 19.0 / 17.0);
    EXPECT_DOUBLE_EQ(AppInterfaceTextSizes::fontScale(DynamicTypeSize::ExtraExtraExtraLarge), 23.0 / 17.0);
}
