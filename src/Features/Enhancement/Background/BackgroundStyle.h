#pragma once

#include "Features/Enhancement/Background/BackgroundReplacementService.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The backgrounds the replacement screen offers, in the order of its chips.
enum class BackgroundStyle { White, Blue, Red, Gradient, Photo, Transparent };

namespace BackgroundStyles {
const QList<BackgroundStyle>& allCases();
// "白底", "蓝底", "红底", "渐变蓝", "照片背景", "透明 PNG".
QString rawValue(BackgroundStyle style);
std::optional<BackgroundStyle> fromRawValue(QStringView raw);
// The text of "background-replacement.style." followed by the raw value.
QString title(BackgroundStyle style);
// What an export composes on: the photo style without a photo is white; the transparent style
// (clear) is never composed, its export is the cut-out itself.
BackgroundReplacement replacementModel(BackgroundStyle style);
// The gradient's two colours.
QColor gradientStart();
QColor gradientEnd();
} // namespace BackgroundStyles
