/*
 * Derives title, platform step and font factor from the interface text size, and moves the size
 * along allCases(). Raw text is parsed with fromRawValue(), and the callers here turn unknown text
 * into Standard.
 */
#include "Core/Models/AppInterfaceTextSize.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SettingsStore.h"

QString AppInterfaceTextSizes::titleKey(AppInterfaceTextSize size)
{
    return QStringLiteral("settings.text-size.") + rawValue(size);
}

QString AppInterfaceTextSizes::title(AppInterfaceTextSize size)
{
    return AppLocalization::string(titleKey(size));
}

DynamicTypeSize AppInterfaceTextSizes::dynamicTypeSize(AppInterfaceTextSize size)
{
    // One platform step for each size, in the sizes' order.
    static constexpr DynamicTypeSize steps[] = {DynamicTypeSize::Small, DynamicTypeSize::Large,
                                                DynamicTypeSize::ExtraLarge, DynamicTypeSize::ExtraExtraExtraLarge};
    // The place in allCases() is the index into steps, so both must keep the same order and a new
    // size needs its own step.
    const qsizetype at = allCases().indexOf(size);
    return at < 0 ? DynamicTypeSize::Large : steps[at];
}

// The factors are relative to a size of 17: text of 17 becomes 15, 17, 19 or 23.
double AppInterfaceTextSizes::fontScale(DynamicTypeSize size)
{
    switch (size) {
    case DynamicTypeSize::Small:
        return 15.0 / 17.0;
    case DynamicTypeSize::Large:
        return 1.0;
    case DynamicTypeSize::ExtraLarge:
        return 19.0 / 17.0;
    case DynamicTypeSize::ExtraExtraExtraLarge:
        return 23.0 / 17.0;
    }
    return 1.0;
}

static QString step(QStringView currentRaw, int delta)
{
    using Sizes = AppInterfaceTextSizes;
    const auto& cases = Sizes::allCases();
    const AppInterfaceTextSize current = Sizes::fromRawValue(currentRaw).value_or(AppInterfaceTextSize::Standard);
    // Clamping keeps the ends in place: from index 0, a step down gives -1, which becomes 0 again.
    const int index = std::clamp(int(cases.indexOf(current)) + delta, 0, int(cases.size()) - 1);
    return Sizes::rawValue(cases.at(index));
}

QString AppInterfaceTextSizes::steppedUp(QStringView currentRaw)
{
    return step(currentRaw, +1);
}
QString AppInterfaceTextSizes::steppedDown(QStringView currentRaw)
{
    return step(currentRaw, -1);
}

// Hands on the text without checking that it names a size; stored() does that.
QString AppInterfaceTextSizes::storedRawValue()
{
    return SettingsStore::shared().string(settingsKey, defaultRawValue);
}

AppInterfaceTextSize AppInterfaceTextSizes::stored()
{
    return fromRawValue(storedRawValue()).value_or(AppInterfaceTextSize::Standard);
}
