#include "Core/Services/ImageFileWriter.h"

#include "Core/Services/FileSystemError.h"
#include "Core/Services/HeifImage.h"
#include "Core/Services/JpegCodec.h"
#include "Core/Services/ProcessingError.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <cstring>

namespace {
// The picture's pixels without the texts a reader attached (PNG comments and the like),
// which the PNG writer would otherwise copy into the new file.
QImage pixelsOnly(const QImage& image)
{
    if (image.textKeys().isEmpty())
        return image;
    QImage bare(image.size(), image.format());
    if (bare.isNull())
        return {};
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bare.scanLine(y), image.constScanLine(y), size_t(qMin(image.bytesPerLine(), bare.bytesPerLine())));
    bare.setColorTable(image.colorTable());
    bare.setColorSpace(image.colorSpace());
    return bare;
}
} // namespace

namespace ImageFileWriter {

QImage flattenedOnWhite(const QImage& image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    QImage canvas(image.size(), QImage::Format_RGB32);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, image);
    painter.end();
    return canvas;
}

QByteArray encode(const QImage& image, StillImageFormat format, std::optional<int> quality)
{
    if (image.isNull())
        return {};
    switch (format) {
    case StillImageFormat::Jpeg: {
        const QImage flat = flattenedOnWhite(image);
        return flat.isNull() ? QByteArray() : JpegCodec::encode(flat, quality.value_or(85));
    }
    case StillImageFormat::Heic:
        return HeifImage::encode(image, quality.value_or(85));
    case StillImageFormat::Png: {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        const QImage bare = pixelsOnly(image);
        if (bare.isNull() || !writer.write(bare))
            return {};
        return bytes;
    }
    }
    return {};
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        throw ProcessingError::unableToWrite();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ProcessingError::unableToWrite(); // QSaveFile removed its temporary file
}

void writeBytesReportingSystemError(const QString& path, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        throw ProcessingError::unableToWrite();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemError(file.errorString(), path);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileSystemError(file.errorString(), path); // QSaveFile removed its temporary file
}

void write(const QImage& image, StillImageFormat format, std::optional<int> quality, const QString& path)
{
    const QByteArray bytes = encode(image, format, quality);
    if (bytes.isEmpty())
        throw ProcessingError::unableToWrite();
    writeBytes(path, bytes);
}

bool canWrite(StillImageFormat format)
{
    return format != StillImageFormat::Heic || HeifImage::canEncode();
}

} // namespace ImageFileWriter
