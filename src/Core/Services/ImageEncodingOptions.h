#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The three fixed JPEG levels of the photo compressor.
enum class CompressionLevel { Light, Standard, High };

namespace CompressionLevels {
QString rawValue(CompressionLevel level); // "light", "standard", "high"
std::optional<CompressionLevel> fromRawValue(QStringView raw);
const QList<CompressionLevel>& allCases();
// 0.85, 0.65 and 0.42.
double quality(CompressionLevel level);
} // namespace CompressionLevels

// The formats an image can be converted to.
enum class ImageOutputFormat { Jpeg, Png, Heic, Pdf };

namespace ImageOutputFormats {
QString rawValue(ImageOutputFormat format); // "jpeg", "png", "heic", "pdf"
std::optional<ImageOutputFormat> fromRawValue(QStringView raw);
const QList<ImageOutputFormat>& allCases();
} // namespace ImageOutputFormats
