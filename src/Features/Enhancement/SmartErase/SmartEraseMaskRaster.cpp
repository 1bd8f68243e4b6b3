/*
 * Draws a mask's committed strokes through the stroke painter into an 8-bit grey picture, and
 * scans such a picture for painted pixels.
 */
#include "Features/Enhancement/SmartErase/SmartEraseMaskRaster.h"

#include "Features/Enhancement/SmartErase/SmartEraseStrokePath.h"

#include <QPainter>

namespace SmartEraseMaskRaster {

QImage maskImage(const QSize& size, const SmartEraseMask& mask)
{
    QImage raster(size, QImage::Format_Grayscale8);
    if (raster.isNull())
        return raster;
    // A new QImage holds uninitialised memory, so pixels no stroke touches need this black.
    raster.fill(0);
    QPainter painter(&raster);
    SmartEraseStrokePath::paint(painter, mask.strokes, QSizeF(size), {Qt::white, QPainter::CompositionMode_Source},
                                {Qt::black, QPainter::CompositionMode_Source}, 1.0);
    return raster;
}

bool hasSelection(const QImage& raster)
{
    if (raster.isNull())
        return false;
    const QImage grey =
        raster.format() == QImage::Format_Grayscale8 ? raster : raster.convertToFormat(QImage::Format_Grayscale8);
    // Rows may be padded to a wider stride, so the scan counts pixels and ignores the bytes after
    // them.
    const int width = grey.width();
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < width; ++x)
            if (row[x] != 0)
                return true;
    }
    return false;
}

} // namespace SmartEraseMaskRaster
