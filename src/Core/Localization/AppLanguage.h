#pragma once

#include "Core/Models/RawValue.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The interface-language setting ("app.language").
enum class AppLanguage { System, SimplifiedChinese, TraditionalChinese, English };

struct AppLanguages : EnumRawValues<AppLanguages, AppLanguage> {
    static constexpr EnumText<AppLanguage> rawValues[] = {
        {AppLanguage::System, u"system"},
        {AppLanguage::SimplifiedChinese, u"zh-Hans"},
        {AppLanguage::TraditionalChinese, u"zh-Hant"},
        {AppLanguage::English, u"en"},
    };
    // A value the table does not hold reads as this one.
    static constexpr AppLanguage unknownReadsAs = AppLanguage::System;
    // Fixed text, the same in every interface language.
    static QString displayName(AppLanguage language);
    // The text of the toolbar language button.
    static QString toolbarBadgeTitle(AppLanguage language);

    // The settings key and its default.
    inline static const QString settingsKey = QStringLiteral("app.language");
    inline static const QString defaultRawValue = QStringLiteral("system");
    // The stored setting, parsed; anything unknown reads as System. The stored text is left as is.
    static AppLanguage stored();
    static QString storedRawValue();
};
