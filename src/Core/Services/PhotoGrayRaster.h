#pragma once

#include <QByteArray>

#include <optional>

class QImage;

// A small 8-bit gray rendering of a whole image, the common ground of the photo measurements
// (quality, difference hash). The image is stretched to the raster, not cropped, and
// resampled with smoothing; transparent parts count as black.
struct PhotoGrayRaster {
    QByteArray pixels; // width * height bytes, rows top first, no padding
    int width = 0;
    int height = 0;

    // Absent for an image without pixels, a size below 1 x 1 or a rendering that could not be made.
    static std::optional<PhotoGrayRaster> render(const QImage& image, int width, int height);

    quint8 at(int x, int y) const { return quint8(pixels[qsizetype(y) * width + x]); }
};
