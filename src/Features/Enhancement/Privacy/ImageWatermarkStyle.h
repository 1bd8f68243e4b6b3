#pragma once

#include "Core/Models/RawValue.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Where the mark goes: one of four corners, the centre, or a diagonal pattern over the photo.
enum class ImageWatermarkCorner { topLeading, topTrailing, bottomLeading, bottomTrailing, center, tiled };

struct ImageWatermarkCorners : EnumRawValues<ImageWatermarkCorners, ImageWatermarkCorner> {
    static constexpr EnumText<ImageWatermarkCorner> rawValues[] = {
        {ImageWatermarkCorner::topLeading, u"topLeading"},
        {ImageWatermarkCorner::topTrailing, u"topTrailing"},
        {ImageWatermarkCorner::bottomLeading, u"bottomLeading"},
        {ImageWatermarkCorner::bottomTrailing, u"bottomTrailing"},
        {ImageWatermarkCorner::center, u"center"},
        {ImageWatermarkCorner::tiled, u"tiled"},
    };
    // A value the table does not hold reads as this one.
    static constexpr ImageWatermarkCorner unknownReadsAs = ImageWatermarkCorner::tiled;
    static QString titleKey(ImageWatermarkCorner corner); // "image-watermark.corner.<raw>"
    static QString title(ImageWatermarkCorner corner);
};

// The text colour of the mark, with the shadow that keeps it readable on any photo.
enum class ImageWatermarkColor { white, black, red, gray };

struct ImageWatermarkColors : EnumRawValues<ImageWatermarkColors, ImageWatermarkColor> {
    static constexpr EnumText<ImageWatermarkColor> rawValues[] = {
        {ImageWatermarkColor::white, u"white"},
        {ImageWatermarkColor::black, u"black"},
        {ImageWatermarkColor::red, u"red"},
        {ImageWatermarkColor::gray, u"gray"},
    };
    // A value the table does not hold reads as this one.
    static constexpr ImageWatermarkColor unknownReadsAs = ImageWatermarkColor::gray;
    static QString titleKey(ImageWatermarkColor color); // "image-watermark.color.<raw>"
    static QString title(ImageWatermarkColor color);
    // The opaque text colour.
    static QColor textColor(ImageWatermarkColor color);
    // Black at 0.65 under white text, white at 0.65 under the others.
    static QColor shadowColor(ImageWatermarkColor color);
};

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
