/*
 * Ties the compressor's levels and the converter's target formats to fixed texts, one table per
 * enum, handed to the EnumRawValues base through the derived type.
 */
#pragma once

#include "Core/Models/RawValue.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The three fixed JPEG levels of the photo compressor.
enum class CompressionLevel { Light, Standard, High };

struct CompressionLevels : EnumRawValues<CompressionLevels, CompressionLevel> {
    // A new level also needs a quality at its allCases() position in the table behind quality(),
    // which is indexed unchecked.
    static constexpr EnumText<CompressionLevel> rawValues[] = {
        {CompressionLevel::Light, u"light"},
        {CompressionLevel::Standard, u"standard"},
        {CompressionLevel::High, u"high"},
    };
    // 0.85, 0.65 and 0.42.
    static double quality(CompressionLevel level);
};

// The formats an image can be converted to.
enum class ImageOutputFormat { Jpeg, Png, Heic, Pdf };

// Being listed doesn't make a format writable: Heic and Pdf depend on
// ImageConversionService::canConvert.
struct ImageOutputFormats : EnumRawValues<ImageOutputFormats, ImageOutputFormat> {
    static constexpr EnumText<ImageOutputFormat> rawValues[] = {
        {ImageOutputFormat::Jpeg, u"jpeg"},
        {ImageOutputFormat::Png, u"png"},
        {ImageOutputFormat::Heic, u"heic"},
        {ImageOutputFormat::Pdf, u"pdf"},
    };
};
