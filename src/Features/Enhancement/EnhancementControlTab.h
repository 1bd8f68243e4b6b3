#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The control groups under the enhancement preview, in the order of the tab bar.
enum class EnhancementControlTab { Presets, Light, Color, Texture, All };

namespace EnhancementControlTabs {
// "滤镜预设", "光影明暗", "色彩氛围", "细节质感", "全部参数": the stored form and the label's key.
QString rawValue(EnhancementControlTab tab);
std::optional<EnhancementControlTab> fromRawValue(QStringView raw);
const QList<EnhancementControlTab>& allCases();
QString symbolName(EnhancementControlTab tab);
} // namespace EnhancementControlTabs
