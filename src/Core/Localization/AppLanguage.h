#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The interface-language setting ("app.language").
enum class AppLanguage { System, SimplifiedChinese, TraditionalChinese, English };

namespace AppLanguages {
QString rawValue(AppLanguage language);
// Exact, case-sensitive match of "system", "zh-Hans", "zh-Hant" or "en".
std::optional<AppLanguage> fromRawValue(QStringView raw);
const QList<AppLanguage>& allCases();
// Fixed text, the same in every interface language.
QString displayName(AppLanguage language);
// The text of the toolbar language button.
QString toolbarBadgeTitle(AppLanguage language);

// The settings key and its default.
inline const QString settingsKey = QStringLiteral("app.language");
inline const QString defaultRawValue = QStringLiteral("system");
// The stored setting, parsed; anything unknown reads as System. The stored text is left as is.
AppLanguage stored();
QString storedRawValue();
} // namespace AppLanguages
