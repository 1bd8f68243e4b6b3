#include "Core/Services/JpegCodec.h"

#include <QFile>
#include <QSysInfo>

#include <turbojpeg.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace {

struct TurboHandleDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboHandle = std::unique_ptr<void, TurboHandleDeleter>;

// QImage's RGB32 is 0xffRRGGBB in native byte order.
int nativeRgb32PixelFormat()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
}

} // namespace

namespace JpegCodec {

int qualityFromFraction(double fraction)
{
    if (!std::isfinite(fraction))
        return 1;
    return int(qBound(1.0, std::round(fraction * 100.0), 100.0));
}

QByteArray encode(const QImage& source, int quality)
{
    if (source.isNull())
        return {};
    QImage image = source;
    int pixelFormat = nativeRgb32PixelFormat();
    int subsampling = quality >= 90 ? TJSAMP_444 : TJSAMP_420;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32: // the alpha byte is skipped: callers flatten first
        break;
    case QImage::Format_Grayscale8:
        pixelFormat = TJPF_GRAY;
        subsampling = TJSAMP_GRAY;
        break;
    default:
        image = image.convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            return {};
    }
    TurboHandle handle(tjInitCompress());
    if (!handle)
        return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(handle.get(), image.constBits(), image.width(), int(image.bytesPerLine()),
                                   image.height(), pixelFormat, &buffer, &size, subsampling, qBound(1, quality, 100),
                                   0);
    QByteArray bytes;
    if (result == 0 && buffer && size > 0)
        bytes = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    tjFree(buffer);
    return bytes;
}

bool isJpegFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(3);
    return head.size() == 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF;
}

std::optional<QImage> decode(const QString& path, qint64 maxPixels, bool* isCmyk, QImage* recycled)
{
    if (isCmyk)
        *isCmyk = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size < 4 || quint64(size) > std::numeric_limits<unsigned long>::max())
        return std::nullopt;
    QByteArray copy;
    const uchar* data = file.map(0, size);
    if (!data) {
        copy = file.readAll();
        if (copy.size() != size)
            return std::nullopt;
        data = reinterpret_cast<const uchar*>(copy.constData());
    }
    TurboHandle handle(tjInitDecompress());
    if (!handle)
        return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colorspace) != 0)
        return std::nullopt;
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
        if (isCmyk)
            *isCmyk = true;
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || qint64(width) * height > maxPixels)
        return std::nullopt;
    QImage image;
    if (recycled && recycled->size() == QSize(width, height) && recycled->format() == QImage::Format_RGB32
        && recycled->isDetached())
        image = std::exchange(*recycled, QImage());
    else
        image = QImage(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    // A warning (a truncated or corrupt stream) stops the decoder: a grey half picture is
    // no photo to compress.
    if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), image.bits(), width,
                      int(image.bytesPerLine()), height, nativeRgb32PixelFormat(),
                      TJFLAG_STOPONWARNING)
        != 0)
        return std::nullopt;
    return image;
}

} // namespace JpegCodec
