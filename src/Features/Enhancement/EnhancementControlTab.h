#pragma once

#include "Core/Models/RawValue.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The control groups under the enhancement preview, in the order of the tab bar.
enum class EnhancementControlTab { Presets, Light, Color, Texture, All };

struct EnhancementControlTabs : EnumRawValues<EnhancementControlTabs, EnhancementControlTab> {
    static constexpr EnumText<EnhancementControlTab> rawValues[] = {
        {EnhancementControlTab::Presets, u"滤镜预设"}, {EnhancementControlTab::Light, u"光影明暗"},
        {EnhancementControlTab::Color, u"色彩氛围"},   {EnhancementControlTab::Texture, u"细节质感"},
        {EnhancementControlTab::All, u"全部参数"},
    };
    // "滤镜预设", "光影明暗", "色彩氛围", "细节质感", "全部参数": the stored form and the label's key.
    static QString symbolName(EnhancementControlTab tab);
};
