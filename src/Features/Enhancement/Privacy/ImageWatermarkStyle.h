#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Where the mark goes: one of four corners, the centre, or a diagonal pattern over the photo.
enum class ImageWatermarkCorner { topLeading, topTrailing, bottomLeading, bottomTrailing, center, tiled };

namespace ImageWatermarkCorners {
const QList<ImageWatermarkCorner>& allCases();
QString rawValue(ImageWatermarkCorner corner);
std::optional<ImageWatermarkCorner> fromRawValue(QStringView raw);
QString titleKey(ImageWatermarkCorner corner); // "image-watermark.corner.<raw>"
QString title(ImageWatermarkCorner corner);
} // namespace ImageWatermarkCorners

// The text colour of the mark, with the shadow that keeps it readable on any photo.
enum class ImageWatermarkColor { white, black, red, gray };

namespace ImageWatermarkColors {
const QList<ImageWatermarkColor>& allCases();
QString rawValue(ImageWatermarkColor color);
std::optional<ImageWatermarkColor> fromRawValue(QStringView raw);
QString titleKey(ImageWatermarkColor color); // "image-watermark.color.<raw>"
QString title(ImageWatermarkColor color);
// The opaque text colour.
QColor textColor(ImageWatermarkColor color);
// Black at 0.65 under white text, white at 0.65 under the others.
QColor shadowColor(ImageWatermarkColor color);
} // namespace ImageWatermarkColors

// One complete watermark setting.
struct ImageWatermarkStyle {
    QString content; // as the user gave it; the renderer trims it
    ImageWatermarkCorner corner = ImageWatermarkCorner::tiled;
    double opacity = 0.85;       // clamped to 0…1 when drawn
    bool removesMetadata = true; // the output carries none of the source's metadata
    ImageWatermarkColor color = ImageWatermarkColor::white;
    double density = 1.0; // tiled only; clamped to 0.4…2.2 when drawn

    bool operator==(const ImageWatermarkStyle&) const = default;
};
