#include "Core/Models/AppInterfaceTextSize.h"
#include "Core/Models/RawValue.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SettingsStore.h"

namespace AppInterfaceTextSizes {

constexpr EnumText<AppInterfaceTextSize> sizeNames[] = {
    {AppInterfaceTextSize::Compact, u"compact"},
    {AppInterfaceTextSize::Standard, u"standard"},
    {AppInterfaceTextSize::Large, u"large"},
    {AppInterfaceTextSize::ExtraLarge, u"extraLarge"},
};

QString rawValue(AppInterfaceTextSize size)
{
    const QString name = EnumTexts::text(sizeNames, size);
    return name.isEmpty() ? defaultRawValue : name;
}

std::optional<AppInterfaceTextSize> fromRawValue(QStringView raw)
{
    return EnumTexts::find(sizeNames, raw);
}

const QList<AppInterfaceTextSize>& allCases()
{
    static const QList<AppInterfaceTextSize> cases = EnumTexts::cases(sizeNames);
    return cases;
}

QString titleKey(AppInterfaceTextSize size)
{
    return QStringLiteral("settings.text-size.") + rawValue(size);
}

QString title(AppInterfaceTextSize size)
{
    return AppLocalization::string(titleKey(size));
}

DynamicTypeSize dynamicTypeSize(AppInterfaceTextSize size)
{
    // One platform step for each size, in the sizes' order.
    static constexpr DynamicTypeSize steps[] = {DynamicTypeSize::Small, DynamicTypeSize::Large,
                                                DynamicTypeSize::ExtraLarge, DynamicTypeSize::ExtraExtraExtraLarge};
    const qsizetype at = allCases().indexOf(size);
    return at < 0 ? DynamicTypeSize::Large : steps[at];
}

double fontScale(DynamicTypeSize size)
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
    const auto& cases = allCases();
    const AppInterfaceTextSize current = fromRawValue(currentRaw).value_or(AppInterfaceTextSize::Standard);
    const int index = std::clamp(int(cases.indexOf(current)) + delta, 0, int(cases.size()) - 1);
    return rawValue(cases.at(index));
}

QString steppedUp(QStringView currentRaw)
{
    return step(currentRaw, +1);
}
QString steppedDown(QStringView currentRaw)
{
    return step(currentRaw, -1);
}

QString storedRawValue()
{
    return SettingsStore::shared().string(settingsKey, defaultRawValue);
}

AppInterfaceTextSize stored()
{
    return fromRawValue(storedRawValue()).value_or(AppInterfaceTextSize::Standard);
}

} // namespace AppInterfaceTextSizes
