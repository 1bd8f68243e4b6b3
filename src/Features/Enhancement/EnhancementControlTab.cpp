#include "Features/Enhancement/EnhancementControlTab.h"

#include "Core/Models/RawValue.h"

namespace EnhancementControlTabs {

QString rawValue(EnhancementControlTab tab)
{
    switch (tab) {
    case EnhancementControlTab::Presets:
        return QStringLiteral("滤镜预设");
    case EnhancementControlTab::Light:
        return QStringLiteral("光影明暗");
    case EnhancementControlTab::Color:
        return QStringLiteral("色彩氛围");
    case EnhancementControlTab::Texture:
        return QStringLiteral("细节质感");
    case EnhancementControlTab::All:
        return QStringLiteral("全部参数");
    }
    return {};
}

std::optional<EnhancementControlTab> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), &rawValue, raw);
}

const QList<EnhancementControlTab>& allCases()
{
    using T = EnhancementControlTab;
    static const QList<T> cases{T::Presets, T::Light, T::Color, T::Texture, T::All};
    return cases;
}

QString symbolName(EnhancementControlTab tab)
{
    switch (tab) {
    case EnhancementControlTab::Presets:
        return QStringLiteral("slider.horizontal.2.square");
    case EnhancementControlTab::Light:
        return QStringLiteral("sun.max.fill");
    case EnhancementControlTab::Color:
        return QStringLiteral("paintpalette.fill");
    case EnhancementControlTab::Texture:
        return QStringLiteral("waveform.path.ecg");
    case EnhancementControlTab::All:
        return QStringLiteral("list.bullet.indent");
    }
    return {};
}

} // namespace EnhancementControlTabs
