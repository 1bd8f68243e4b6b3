/*
 * Converts pictures to 8-bit grey, flattening transparency first because the Grayscale8 format has
 * no alpha channel to carry it.
 */
#include "Platform/Vision/VisionImage.h"

#include "Core/Services/ImageFileWriter.h"

namespace VisionImage {

QImage paperGray(const QImage& image)
{
    if (image.isNull())
        return {};
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    return ImageFileWriter::flattenedOnWhite(image).convertToFormat(QImage::Format_Grayscale8);
}

} // namespace VisionImage
