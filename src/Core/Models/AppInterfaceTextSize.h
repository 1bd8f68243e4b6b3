#pragma once

#include "Core/Models/RawValue.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The interface text-size setting ("app.interface.text.size").
enum class AppInterfaceTextSize { Compact, Standard, Large, ExtraLarge };

// The platform's dynamic type steps that the sizes map to.
enum class DynamicTypeSize { Small, Large, ExtraLarge, ExtraExtraExtraLarge };

struct AppInterfaceTextSizes : EnumRawValues<AppInterfaceTextSizes, AppInterfaceTextSize> {
    static constexpr EnumText<AppInterfaceTextSize> rawValues[] = {
        {AppInterfaceTextSize::Compact, u"compact"},
        {AppInterfaceTextSize::Standard, u"standard"},
        {AppInterfaceTextSize::Large, u"large"},
        {AppInterfaceTextSize::ExtraLarge, u"extraLarge"},
    };
    // A value the table does not hold reads as this one.
    static constexpr AppInterfaceTextSize unknownReadsAs = AppInterfaceTextSize::Standard;
    // "settings.text-size." followed by the raw value.
    static QString titleKey(AppInterfaceTextSize size);
    static QString title(AppInterfaceTextSize size);
    static DynamicTypeSize dynamicTypeSize(AppInterfaceTextSize size);
    // Factor applied to every font of the window: 15/17, 1, 19/17, 23/17.
    static double fontScale(DynamicTypeSize size);

    // One step up or down; the ends hold (nothing wraps). Unknown text counts as Standard.
    static QString steppedUp(QStringView currentRaw);
    static QString steppedDown(QStringView currentRaw);

    inline static const QString settingsKey = QStringLiteral("app.interface.text.size");
    inline static const QString defaultRawValue = QStringLiteral("standard");
    static AppInterfaceTextSize stored();
    static QString storedRawValue();
};
