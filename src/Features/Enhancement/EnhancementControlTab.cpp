#include "Features/Enhancement/EnhancementControlTab.h"

#include "Core/Models/RawValue.h"

namespace EnhancementControlTabs {

constexpr EnumText<EnhancementControlTab> kRawValues[] = {
    {EnhancementControlTab::Presets, u"滤镜预设"}, {EnhancementControlTab::Light, u"光影明暗"},
    {EnhancementControlTab::Color, u"色彩氛围"},   {EnhancementControlTab::Texture, u"细节质感"},
    {EnhancementControlTab::All, u"全部参数"},
};

constexpr EnumText<EnhancementControlTab> kSymbols[] = {
    {EnhancementControlTab::Presets, u"slider.horizontal.2.square"},
    {EnhancementControlTab::Light, u"sun.max.fill"},
    {EnhancementControlTab::Color, u"paintpalette.fill"},
    {EnhancementControlTab::Texture, u"waveform.path.ecg"},
    {EnhancementControlTab::All, u"list.bullet.indent"},
};

QString rawValue(EnhancementControlTab tab)
{
    return EnumTexts::text(kRawValues, tab);
}

std::optional<EnhancementControlTab> fromRawValue(QStringView raw)
{
    return EnumTexts::find(kRawValues, raw);
}

const QList<EnhancementControlTab>& allCases()
{
    static const QList<EnhancementControlTab> cases = EnumTexts::cases(kRawValues);
    return cases;
}

QString symbolName(EnhancementControlTab tab)
{
    return EnumTexts::text(kSymbols, tab);
}

} // namespace EnhancementControlTabs
