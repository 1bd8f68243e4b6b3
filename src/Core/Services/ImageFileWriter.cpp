#include "Core/Services/ImageFileWriter.h"

#include "Core/Services/FileSystemError.h"
#include "Core/Services/HeifImage.h"
#include "Core/Services/JpegCodec.h"
#include "Core/Services/PngCodec.h"
#include "Core/Services/ProcessingError.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace {
// The picture's pixels without the texts a reader attached (PNG comments and the like),
// which the PNG writer would otherwise copy into the new file.
QImage pixelsOnly(const QImage& image)
{
    if (image.textKeys().isEmpty())
        return image;
    // The same pixels, read in place: a huge picture is not copied to leave its texts behind.
    QImage bare(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    if (bare.isNull())
        return {};
    if (!image.colorTable().isEmpty())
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

void flattenOnWhite(QImage& image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return;
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            const int alpha = qAlpha(p);
            if (alpha == 255)
                continue;
            const int white = 255 - alpha;
            // Over white: the colour's share plus white's, rounded.
            const auto over = [&](int c) {
                return premultiplied ? qMin(255, c + white) : (c * alpha + 255 * white + 127) / 255;
            };
            row[x] = qRgb(over(qRed(p)), over(qGreen(p)), over(qBlue(p)));
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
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
    case StillImageFormat::Png:
        return encodePng(image, PngEffort::Small);
    }
    return {};
}

QByteArray encodePng(const QImage& image, PngEffort effort)
{
    if (image.isNull())
        return {};
    if (effort == PngEffort::Quick)
        return PngCodec::encodeQuick(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    const QImage bare = pixelsOnly(image);
    if (bare.isNull() || !writer.write(bare))
        return {};
    return bytes;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        throw ProcessingError::unableToWrite();
    // Unbuffered: a buffered write that fails only when the file is closed goes unnoticed by
    // QSaveFile, which would then put a cut-off file in place on a full disk.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() || !file.commit())
        throw ProcessingError::unableToWrite(); // QSaveFile removed its temporary file
}

void writeBytesReportingSystemError(const QString& path, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        throw ProcessingError::unableToWrite();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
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
