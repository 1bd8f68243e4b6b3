#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The interface text-size setting ("app.interface.text.size").
enum class AppInterfaceTextSize { Compact, Standard, Large, ExtraLarge };

// The platform's dynamic type steps that the sizes map to.
enum class DynamicTypeSize { Small, Large, ExtraLarge, ExtraExtraExtraLarge };

namespace AppInterfaceTextSizes {
QString rawValue(AppInterfaceTextSize size);
// Exact, case-sensitive match of "compact", "standard", "large" or "extraLarge".
std::optional<AppInterfaceTextSize> fromRawValue(QStringView raw);
const QList<AppInterfaceTextSize>& allCases();
// "settings.text-size." followed by the raw value.
QString titleKey(AppInterfaceTextSize size);
QString title(AppInterfaceTextSize size);
DynamicTypeSize dynamicTypeSize(AppInterfaceTextSize size);
// Factor applied to every font of the window: 15/17, 1, 19/17, 23/17.
double fontScale(DynamicTypeSize size);

// One step up or down; the ends hold (nothing wraps). Unknown text counts as Standard.
QString steppedUp(QStringView currentRaw);
QString steppedDown(QStringView currentRaw);

inline const QString settingsKey = QStringLiteral("app.interface.text.size");
inline const QString defaultRawValue = QStringLiteral("standard");
AppInterfaceTextSize stored();
QString storedRawValue();
} // namespace AppInterfaceTextSizes
