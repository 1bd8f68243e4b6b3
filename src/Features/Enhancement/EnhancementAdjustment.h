#pragma once

#include "Features/Enhancement/ImageEnhancementSettings.h"

#include <QList>
#include <QLocale>
#include <QString>

// The seven slider rows of the enhancement panels, in panel order.
enum class EnhancementAdjustment { Brightness, Contrast, Highlights, Shadows, Saturation, Temperature, Sharpness };

// What one slider row shows and edits. Title and hint are string-table keys.
struct EnhancementAdjustmentRow {
    EnhancementAdjustment adjustment;
    QString title;
    float minimum;
    float maximum;
    float defaultValue; // the neutral value of its field
    int precision;      // fraction digits shown
    QString hint;       // empty: none
};

namespace EnhancementAdjustments {
const QList<EnhancementAdjustment>& allCases();
const EnhancementAdjustmentRow& row(EnhancementAdjustment adjustment);
// The rows of each panel.
const QList<EnhancementAdjustment>& lightAndTone();
const QList<EnhancementAdjustment>& colorAndAtmosphere();
const QList<EnhancementAdjustment>& textureAndDetail();

float value(const ImageEnhancementSettings& settings, EnhancementAdjustment adjustment);
// Writes the value held within the row's range (a value that is no number: the default).
void setValue(ImageEnhancementSettings& settings, EnhancementAdjustment adjustment, float value);
// More than 0.001 away from the default, compared in single precision.
bool isChanged(EnhancementAdjustment adjustment, float value);

// Sliders move over whole steps: one kelvin for the temperature, a thousandth elsewhere. The
// last step is the range's upper bound exactly.
int sliderSteps(EnhancementAdjustment adjustment);
int sliderPosition(EnhancementAdjustment adjustment, float value);
float valueAtSliderPosition(EnhancementAdjustment adjustment, int position);

// The value in the locale's digits and grouping with the row's fraction digits.
QString valueText(EnhancementAdjustment adjustment, float value, const QLocale& locale);
} // namespace EnhancementAdjustments
