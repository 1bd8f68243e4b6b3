#include "Core/Services/PhotoGrayRaster.h"

#include <QImage>

std::optional<PhotoGrayRaster> PhotoGrayRaster::render(const QImage& image, int width, int height)
{
    if (image.isNull() || width < 1 || height < 1)
        return std::nullopt;
    // Smooth scaling averages the source pixels down (rather than sampling them), so fine
    // detail reaches the raster as it would on a small print. Premultiplied pixels carry
    // transparency as darkness, the same as drawing onto a black canvas.
    const QImage small = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (small.width() != width || small.height() != height)
        return std::nullopt;

    PhotoGrayRaster raster{QByteArray(qsizetype(width) * height, Qt::Uninitialized), width, height};
    char* out = raster.pixels.data();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        for (int x = 0; x < width; ++x)
            *out++ = char(qGray(line[x]));
    }
    return raster;
}
