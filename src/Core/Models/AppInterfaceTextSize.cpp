#include "Core/Models/AppInterfaceTextSize.h"
#include "Core/Models/RawValue.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SettingsStore.h"

namespace AppInterfaceTextSizes {

QString rawValue(AppInterfaceTextSize size)
{
    switch (size) {
    case AppInterfaceTextSize::Compact:
        return QStringLiteral("compact");
    case AppInterfaceTextSize::Standard:
        return QStringLiteral("standard");
    case AppInterfaceTextSize::Large:
        return QStringLiteral("large");
    case AppInterfaceTextSize::ExtraLarge:
        return QStringLiteral("extraLarge");
    }
    return QStringLiteral("standard");
}

std::optional<AppInterfaceTextSize> fromRawValue(QStringView raw)
{
    return caseForRawValue(
        allCases(), [](AppInterfaceTextSize c) { return rawValue(c); }, raw);
}

const QList<AppInterfaceTextSize>& allCases()
{
    static const QList<AppInterfaceTextSize> cases{AppInterfaceTextSize::Compact, AppInterfaceTextSize::Standard,
                                                   AppInterfaceTextSize::Large, AppInterfaceTextSize::ExtraLarge};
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
    switch (size) {
    case AppInterfaceTextSize::Compact:
        return DynamicTypeSize::Small;
    case AppInterfaceTextSize::Standard:
        return DynamicTypeSize::Large;
    case AppInterfaceTextSize::Large:
        return DynamicTypeSize::ExtraLarge;
    case AppInterfaceTextSize::ExtraLarge:
        return DynamicTypeSize::ExtraExtraExtraLarge;
    }
    return DynamicTypeSize::Large;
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
