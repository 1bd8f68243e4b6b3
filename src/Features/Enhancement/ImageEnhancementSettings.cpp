/*
 * Keeps the looks in one table, from which raw values, title keys, titles and settings are all
 * read. Going from a preset to its row uses the enum value as the index, while going from raw text
 * to a preset works over the list that allCases() derives from the same table. The shared values
 * are function-local statics, built on first use and constant after that.
 */
#include "Features/Enhancement/ImageEnhancementSettings.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"

#include <cmath>

namespace {

// One look. The table fills rows by position, so the field order here must match the braces there.
struct EnhancementPresetRow {
    ImageEnhancementPreset preset;
    QString rawValue;
    QString titleKey;
    ImageEnhancementSettings settings;
};

// The rows must stand in the enum's declaration order, because enhancementPresetRow() indexes by
// enum value. The same order is what allCases() returns.
const QList<EnhancementPresetRow>& enhancementPresetRows()
{
    using P = ImageEnhancementPreset;
    // brightness, contrast, saturation, temperature, highlights, shadows, sharpness
    static const QList<EnhancementPresetRow> rows{
        {P::Original, L10N_VERBATIM("还原"), L10N_KEY("image-enhancement.preset.还原"),
         ImageEnhancementSettings::neutral()},
        {P::Clarity,
         L10N_VERBATIM("清晰"),
         L10N_KEY("image-enhancement.preset.清晰"),
         {0.03f, 1.22f, 1.06f, 6500, 0.92f, 0.25f, 0.6f}},
        {P::Translucent,
         L10N_VERBATIM("通透"),
         L10N_KEY("image-enhancement.preset.通透"),
         {0.08f, 1.1f, 1.22f, 6500, 0.88f, 0.3f, 0.3f}},
        {P::Warm,
         L10N_VERBATIM("暖色"),
         L10N_KEY("image-enhancement.preset.暖色"),
         {0.03f, 1.04f, 1.08f, 5200, 0.95f, 0.15f, 0.2f}},
        {P::Cool,
         L10N_VERBATIM("冷色"),
         L10N_KEY("image-enhancement.preset.冷色"),
         {0.01f, 1.08f, 1.02f, 7800, 0.95f, 0.15f, 0.2f}},
        {P::Film,
         L10N_VERBATIM("胶片"),
         L10N_KEY("image-enhancement.preset.胶片"),
         {0.02f, 1.08f, 1.12f, 5600, 0.82f, 0.4f, 0.4f}},
        {P::Japanese,
         L10N_VERBATIM("日系"),
         L10N_KEY("image-enhancement.preset.日系"),
         {0.1f, 0.96f, 1.06f, 6900, 0.8f, 0.45f, 0.3f}},
        {P::Vibrant,
         L10N_VERBATIM("鲜明"),
         L10N_KEY("image-enhancement.preset.鲜明"),
         {0.04f, 1.25f, 1.35f, 6500, 0.9f, 0.2f, 0.5f}},
        {P::Cinematic,
         L10N_VERBATIM("电影"),
         L10N_KEY("image-enhancement.preset.电影"),
         {-0.02f, 1.3f, 0.95f, 7200, 0.85f, 0.2f, 0.7f}},
        {P::Vintage,
         L10N_VERBATIM("复古"),
         L10N_KEY("image-enhancement.preset.复古"),
         {0.02f, 1.12f, 0.85f, 5000, 0.78f, 0.35f, 0.3f}},
        {P::Monochrome,
         L10N_VERBATIM("黑白"),
         L10N_KEY("image-enhancement.preset.黑白"),
         {0.02f, 1.25f, 0, 6500, 0.9f, 0.25f, 0.6f}},
    };
    return rows;
}

const EnhancementPresetRow& enhancementPresetRow(ImageEnhancementPreset preset)
{
    // There is no search: Warm is the fourth enumerator, value 3, and row 3 is the Warm row. A
    // value outside the enum would index past the list.
    return enhancementPresetRows()[qsizetype(preset)];
}

float finiteOr(float value, float fallback)
{
    // NaN and both infinities take the fallback; a finite value passes unchanged, however large it
    // is.
    return std::isfinite(value) ? value : fallback;
}

} // namespace

const ImageEnhancementSettings& ImageEnhancementSettings::neutral()
{
    // The empty braces take the member initialisers of the struct: 0, 1, 1, 6500, 1, 0, 0.
    static const ImageEnhancementSettings value{};
    return value;
}

ImageEnhancementSettings ImageEnhancementSettings::sanitized() const
{
    const ImageEnhancementSettings& n = neutral();
    // Filled by position, so the order must stay that of the struct's members. With brightness
    // 0.08 and contrast NaN the result keeps 0.08 and gets contrast 1.
    return {finiteOr(brightness, n.brightness), finiteOr(contrast, n.contrast),
            finiteOr(saturation, n.saturation), finiteOr(temperature, n.temperature),
            finiteOr(highlights, n.highlights), finiteOr(shadows, n.shadows),
            finiteOr(sharpness, n.sharpness)};
}

namespace ImageEnhancementPresets {

QString rawValue(ImageEnhancementPreset preset)
{
    return enhancementPresetRow(preset).rawValue;
}

std::optional<ImageEnhancementPreset> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), rawValue, raw);
}

const QList<ImageEnhancementPreset>& allCases()
{
    // The lambda runs once; later calls return a reference to the same list.
    static const QList<ImageEnhancementPreset> cases = [] {
        QList<ImageEnhancementPreset> list;
        for (const EnhancementPresetRow& row : enhancementPresetRows())
            list.append(row.preset);
        return list;
    }();
    return cases;
}

QString titleKey(ImageEnhancementPreset preset)
{
    return enhancementPresetRow(preset).titleKey;
}

QString title(ImageEnhancementPreset preset)
{
    // Looked up on each call; the table holds only the key, not the translated text.
    return AppLocalization::string(titleKey(preset));
}

ImageEnhancementSettings settings(ImageEnhancementPreset preset)
{
    return enhancementPresetRow(preset).settings;
}

} // namespace ImageEnhancementPresets
