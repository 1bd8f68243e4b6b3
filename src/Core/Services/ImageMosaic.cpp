/*
 * Pixelates part of a picture in steps that feed one another: gridSize settles how many blocks
 * fit, grid averages the part down to one pixel per block, and draw stretches that small image
 * back over the area. No state is kept between them. A null image from grid makes draw do nothing.
 */
#include "Core/Services/ImageMosaic.h"

#include <QPainter>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace ImageMosaic {

QSize gridSize(const QSizeF& area, double block)
{
    const auto count = [block](double length) {
        // The negated comparisons also catch NaN, which then gives one block.
        if (!(block > 0) || !std::isfinite(length) || !(length > 0))
            return 1;
        // An area of 100 by 45 with block 20 gives 5 by 2, so blocks become 20 by 22.5; the cap
        // keeps the cast to int in range.
        return int(std::clamp(std::floor(length / block), 1.0, double(1 << 20)));
    };
    return {count(area.width()), count(area.height())};
}

QImage grid(const QImage& picture, const QRectF& part, const QSize& gridSize)
{
    if (picture.isNull() || gridSize.isEmpty() || !part.isValid())
        return {};
    const QRect pixels = part.toAlignedRect().intersected(picture.rect());
    if (pixels.isEmpty())
        return {};
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // Only the part is converted when the picture is in another format.
    const QImage source = picture.format() == format ? picture : picture.copy(pixels).convertToFormat(format);
    // A converted source is already cut to the part, so its rectangle starts at 0,0.
    const QRect from = picture.format() == format ? pixels : QRect(QPoint(0, 0), pixels.size());
    QImage result(gridSize, format);
    if (result.isNull() || source.isNull())
        return {};
    const cv::Mat whole(source.height(), source.width(), CV_8UC4, const_cast<uchar*>(source.constBits()),
                        size_t(source.bytesPerLine()));
    // Size and type match the target beforehand, so resize writes straight into the memory of
    // result.
    cv::Mat to(result.height(), result.width(), CV_8UC4, result.bits(), size_t(result.bytesPerLine()));
    cv::resize(whole(cv::Rect(from.x(), from.y(), from.width(), from.height())), to, to.size(), 0, 0, cv::INTER_AREA);
    return result;
}

void draw(QPainter& painter, const QImage& grid, const QRectF& area)
{
    if (grid.isNull() || area.isEmpty())
        return;
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(area, grid);
    painter.restore();
}

} // namespace ImageMosaic
