/*
 * Pairs each control tab with the name of its icon, using the same kind of enum-to-text table that
 * the header uses for the labels.
 */
#include "Features/Enhancement/EnhancementControlTab.h"

constexpr EnumText<EnhancementControlTab> kSymbols[] = {
    {EnhancementControlTab::Presets, u"slider.horizontal.2.square"},
    {EnhancementControlTab::Light, u"sun.max.fill"},
    {EnhancementControlTab::Color, u"paintpalette.fill"},
    {EnhancementControlTab::Texture, u"waveform.path.ecg"},
    {EnhancementControlTab::All, u"list.bullet.indent"},
};

QString EnhancementControlTabs::symbolName(EnhancementControlTab tab)
{
    return EnumTexts::text(kSymbols, tab);
}
