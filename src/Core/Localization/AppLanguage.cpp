#include "Core/Localization/AppLanguage.h"
#include "Core/Models/RawValue.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SettingsStore.h"

namespace AppLanguages {

constexpr EnumText<AppLanguage> languageCodes[] = {
    {AppLanguage::System, u"system"},
    {AppLanguage::SimplifiedChinese, u"zh-Hans"},
    {AppLanguage::TraditionalChinese, u"zh-Hant"},
    {AppLanguage::English, u"en"},
};

QString rawValue(AppLanguage language)
{
    const QString code = EnumTexts::text(languageCodes, language);
    return code.isEmpty() ? defaultRawValue : code;
}

std::optional<AppLanguage> fromRawValue(QStringView raw)
{
    return EnumTexts::find(languageCodes, raw);
}

const QList<AppLanguage>& allCases()
{
    static const QList<AppLanguage> cases = EnumTexts::cases(languageCodes);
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
