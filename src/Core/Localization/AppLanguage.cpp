/*
 * Supplies the texts shown for the interface-language choices and reads the stored choice back
 * from the settings. The names are fixed literals, except that the System badge takes part of its
 * text from the string tables. That lookup itself calls stored() to find the language, so stored()
 * and storedRawValue() must not ask for localised text, or the calls would never end.
 */
#include "Core/Localization/AppLanguage.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SettingsStore.h"

QString AppLanguages::displayName(AppLanguage language)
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
    // Reached only for a value outside the enum; with no default case, a compiler can warn about
    // an unhandled enumerator.
    return {};
}

QString AppLanguages::toolbarBadgeTitle(AppLanguage language)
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

QString AppLanguages::storedRawValue()
{
    return SettingsStore::shared().string(settingsKey, defaultRawValue);
}

AppLanguage AppLanguages::stored()
{
    return fromRawValue(storedRawValue()).value_or(AppLanguage::System);
}
