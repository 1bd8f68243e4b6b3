/*
 * Decodes an in-memory picture after checking its PNG chunks and declared size, shrinking it
 * during the read when a side is too long.
 */
#include "Core/Services/ImageBytesReader.h"

#include "Core/Services/PngChunkGuard.h"

#include <QBuffer>
#include <QImageReader>
#include <QSize>

std::optional<QImage> ImageBytesReader::read(const QByteArray& bytes, int maxSide, qint64 maxPixels)
{
    if (bytes.isEmpty() || maxSide <= 0)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly) || !PngChunkGuard::isSound(buffer))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty())
        return std::nullopt;
    // Multiplied in 64 bits, as two large sides can overflow an int.
    if (qint64(declared.width()) * qint64(declared.height()) > maxPixels)
        return std::nullopt;
    // With maxSide 1000, 4000×3000 becomes 1000×750; 5000×2 would round to height 0, so it is
    // raised to 1.
    if (declared.width() > maxSide || declared.height() > maxSide)
        reader.setScaledSize(declared.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}
