#include "Platform/Vision/VisionImage.h"

#include <QPainter>

namespace VisionImage {

QImage paperGray(const QImage& image)
{
    if (image.isNull())
        return {};
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    QImage flattened(image.width(), image.height(), QImage::Format_RGB32);
    if (flattened.isNull())
        return {};
    flattened.fill(Qt::white);
    QPainter painter(&flattened);
    painter.drawImage(flattened.rect(), image);
    painter.end();
    return flattened.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace VisionImage
