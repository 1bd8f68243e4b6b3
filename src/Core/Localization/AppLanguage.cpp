#include "Core/Localization/AppLanguage.h"
#include "Core/Models/RawValue.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SettingsStore.h"

namespace AppLanguages {

QString rawValue(AppLanguage language)
{
    switch (language) {
    case AppLanguage::System:
        return QStringLiteral("system");
    case AppLanguage::SimplifiedChinese:
        return QStringLiteral("zh-Hans");
    case AppLanguage::TraditionalChinese:
        return QStringLiteral("zh-Hant");
    case AppLanguage::English:
        return QStringLiteral("en");
    }
    return QStringLiteral("system");
}

std::optional<AppLanguage> fromRawValue(QStringView raw)
{
    return caseForRawValue(
        allCases(), [](AppLanguage c) { return rawValue(c); }, raw);
}

const QList<AppLanguage>& allCases()
{
    static const QList<AppLanguage> cases{AppLanguage::System, AppLanguage::SimplifiedChinese,
                                          AppLanguage::TraditionalChinese, AppLanguage::English};
    return cases;
}

QString displayName(AppLanguage language)
{
    switch (language) {
    case AppLanguage::System:
        return L10N_VERBATIM("跟随系统 (System Default)");
    case AppLanguage::SimplifiedChinese:
        return L10N_VERBATIM("简体中文 (Simplified Chinese)");
    case AppLanguage::TraditionalChinese:
        return L10N_VERBATIM("繁體中文 (Traditional Chinese)");
    case AppLanguage::English:
        return QStringLiteral("English");
    }
    return {};
}

QString toolbarBadgeTitle(AppLanguage language)
{
    switch (language) {
    case AppLanguage::System:
        return QStringLiteral("🌐 ") + AppLocalization::string(QStringLiteral("language.system"))
               + QStringLiteral(" (Auto)");
    case AppLanguage::SimplifiedChinese:
        return L10N_VERBATIM("🌐 简体中文");
    case AppLanguage::TraditionalChinese:
        return L10N_VERBATIM("🌐 繁體中文");
    case AppLanguage::English:
        return QStringLiteral("🌐 English");
    }
    return {};
}

QString storedRawValue()
{
    return SettingsStore::shared().string(settingsKey, defaultRawValue);
}

AppLanguage stored()
{
    return fromRawValue(storedRawValue()).value_or(AppLanguage::System);
}

} // namespace AppLanguages
