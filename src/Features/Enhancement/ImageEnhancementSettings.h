#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The seven adjustments of the enhancement tool. Each value at its neutral point leaves the
// picture as it was.
struct ImageEnhancementSettings {
    float brightness = 0;     // offset added to colour values (about -1…1)
    float contrast = 1;       // factor about mid-grey
    float saturation = 1;     // factor; 0 is grey
    float temperature = 6500; // target white point in kelvin; below 6500 is warmer
    float highlights = 1;     // 1 leaves highlights alone, lower darkens them
    float shadows = 0;        // 0 leaves shadows alone, higher lifts them
    float sharpness = 0;      // luminance sharpening; 0 or less is none

    static const ImageEnhancementSettings& neutral();

    // The same values with every non-finite one at its neutral value, so no value read from
    // outside can make NaN pixels.
    ImageEnhancementSettings sanitized() const;

    friend bool operator==(const ImageEnhancementSettings&, const ImageEnhancementSettings&) = default;
};

// The eleven named looks, each a full set of the seven values.
enum class ImageEnhancementPreset {
    Original,
    Clarity,
    Translucent,
    Warm,
    Cool,
    Film,
    Japanese,
    Vibrant,
    Cinematic,
    Vintage,
    Monochrome,
};

namespace ImageEnhancementPresets {
// Two Chinese characters each ("还原", "清晰", …), the stored form.
QString rawValue(ImageEnhancementPreset preset);
std::optional<ImageEnhancementPreset> fromRawValue(QStringView raw);
// In the order the strip shows them.
const QList<ImageEnhancementPreset>& allCases();
// "image-enhancement.preset." followed by the raw value.
QString titleKey(ImageEnhancementPreset preset);
// The localised name.
QString title(ImageEnhancementPreset preset);
// `Original` gives ImageEnhancementSettings::neutral().
ImageEnhancementSettings settings(ImageEnhancementPreset preset);
} // namespace ImageEnhancementPresets
