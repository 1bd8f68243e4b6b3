/*
 * Holds one table of ranges, defaults and precisions for the enhancement sliders, and converts
 * between settings fields, slider positions and shown text. Reading and writing go through a
 * lookup from adjustment to settings field, while limits come from row(). A slider is driven by
 * sliderSteps() for its length, sliderPosition() to place it and valueAtSliderPosition() to turn a
 * move back into a value for setValue(). The tables are function-local statics, built on first use
 * and returned by reference.
 */
#include "Features/Enhancement/EnhancementAdjustment.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace EnhancementAdjustments {

const QList<EnhancementAdjustment>& allCases()
{
    using A = EnhancementAdjustment;
    static const QList<A> cases{A::Brightness, A::Contrast,    A::Highlights, A::Shadows,
                                A::Saturation, A::Temperature, A::Sharpness};
    return cases;
}

const EnhancementAdjustmentRow& row(EnhancementAdjustment adjustment)
{
    using A = EnhancementAdjustment;
    // The list is indexed by the enum's numeric value, so its order must match the enum's
    // declaration; a row inserted elsewhere would give other adjustments the wrong limits.
    // Highlights has its default at the maximum, so its slider can only lower it.
    static const QList<EnhancementAdjustmentRow> rows{
        {A::Brightness, QStringLiteral("亮度"), -0.5f, 0.5f, 0, 2, {}},
        {A::Contrast, QStringLiteral("对比度"), 0.5f, 1.8f, 1, 2, {}},
        {A::Highlights, QStringLiteral("高光抑制"), 0, 1, 1, 2, QStringLiteral("越低越抑制高光并找回过曝细节")},
        {A::Shadows, QStringLiteral("阴影提亮"), 0, 1, 0, 2, QStringLiteral("越高越提亮逆光暗部")},
        {A::Saturation, QStringLiteral("饱和度"), 0, 2, 1, 2, {}},
        {A::Temperature, QStringLiteral("色温"), 4000, 8500, 6500, 0, {}},
        {A::Sharpness, QStringLiteral("细节锐化"), 0, 1.5f, 0, 2, QStringLiteral("增强边缘轮廓与发丝清晰度")},
    };
    return rows[qsizetype(adjustment)];
}

const QList<EnhancementAdjustment>& lightAndTone()
{
    using A = EnhancementAdjustment;
    // The three panel lists together hold each of the seven adjustments once.
    static const QList<A> rows{A::Brightness, A::Contrast, A::Highlights, A::Shadows};
    return rows;
}

const QList<EnhancementAdjustment>& colorAndAtmosphere()
{
    static const QList<EnhancementAdjustment> rows{EnhancementAdjustment::Saturation,
                                                   EnhancementAdjustment::Temperature};
    return rows;
}

const QList<EnhancementAdjustment>& textureAndDetail()
{
    static const QList<EnhancementAdjustment> rows{EnhancementAdjustment::Sharpness};
    return rows;
}

namespace {
// The field of the settings each adjustment moves; one the table does not know moves the brightness.
float* enhancementField(ImageEnhancementSettings& settings, EnhancementAdjustment adjustment)
{
    using A = EnhancementAdjustment;
    using S = ImageEnhancementSettings;
    // Matched by key rather than by position, so the order of these pairs is free, unlike the list
    // in row().
    static constexpr std::pair<A, float S::*> fields[] = {
        {A::Brightness, &S::brightness}, {A::Contrast, &S::contrast},     {A::Highlights, &S::highlights},
        {A::Shadows, &S::shadows},       {A::Saturation, &S::saturation}, {A::Temperature, &S::temperature},
        {A::Sharpness, &S::sharpness},
    };
    for (const auto& [candidate, field] : fields)
        if (candidate == adjustment)
            return &(settings.*field);
    return &settings.brightness;
}
} // namespace

float value(const ImageEnhancementSettings& settings, EnhancementAdjustment adjustment)
{
    // The cast only lets reads share the lookup with setValue(); nothing is written through the
    // pointer.
    return *enhancementField(const_cast<ImageEnhancementSettings&>(settings), adjustment);
}

void setValue(ImageEnhancementSettings& settings, EnhancementAdjustment adjustment, float value)
{
    // For brightness, 0.9 is stored as 0.5, while a NaN or an infinity is stored as 0.
    const EnhancementAdjustmentRow& r = row(adjustment);
    *enhancementField(settings, adjustment) =
        std::isfinite(value) ? std::clamp(value, r.minimum, r.maximum) : r.defaultValue;
}

bool isChanged(EnhancementAdjustment adjustment, float value)
{
    return std::fabs(value - row(adjustment).defaultValue) > 0.001f;
}

int sliderSteps(EnhancementAdjustment adjustment)
{
    const EnhancementAdjustmentRow& r = row(adjustment);
    const double perUnit = adjustment == EnhancementAdjustment::Temperature ? 1 : 1000;
    // Rounding matters because the bounds are floats: contrast spans slightly less than 1.3, and
    // truncating would give 1299 steps instead of 1300.
    return int(std::lround((double(r.maximum) - double(r.minimum)) * perUnit));
}

int sliderPosition(EnhancementAdjustment adjustment, float value)
{
    const EnhancementAdjustmentRow& r = row(adjustment);
    const int steps = sliderSteps(adjustment);
    if (!std::isfinite(value))
        value = r.defaultValue;
    // Temperature 6500 is 2500 / 4500 of its range and lands on step 2500; 9000 gives 5000 and is
    // clamped to 4500.
    const double share = (double(value) - double(r.minimum)) / (double(r.maximum) - double(r.minimum));
    return int(std::clamp<long>(std::lround(share * steps), 0, steps));
}

float valueAtSliderPosition(EnhancementAdjustment adjustment, int position)
{
    const EnhancementAdjustmentRow& r = row(adjustment);
    const int steps = sliderSteps(adjustment);
    position = std::clamp(position, 0, steps);
    // Returning the bound itself keeps the last step free of rounding from the division below.
    if (position == steps)
        return r.maximum;
    return float(double(r.minimum) + (double(r.maximum) - double(r.minimum)) * position / steps);
}

QString valueText(EnhancementAdjustment adjustment, float value, const QLocale& locale)
{
    // A copy is changed, so the caller's locale keeps its options. With grouping on, 6500 reads
    // "6,500" in US English.
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(double(value), 'f', row(adjustment).precision);
}

} // namespace EnhancementAdjustments
