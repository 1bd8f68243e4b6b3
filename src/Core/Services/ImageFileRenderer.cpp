#include "Core/Services/ImageFileRenderer.h"

#include "Core/Services/HeifImage.h"
#include "Core/Services/ImageColorProfile.h"
#include "Core/Services/JpegCodec.h"
#include "Core/Services/PngCodec.h"
#include "Core/Services/PngChunkGuard.h"
#include "Core/Services/ProcessingError.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSemaphore>
#include <QTransform>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

// ---------------------------------------------------------------- exiv2 set-up

namespace {

std::mutex& xmpToolkitMutex()
{
    // Never destroyed: decoding threads may still run while the process exits.
    static auto* m = new std::mutex;
    return *m;
}

void lockXmpToolkit(void* data, bool lock)
{
    auto* m = static_cast<std::mutex*>(data);
    if (lock)
        m->lock();
    else
        m->unlock();
}

// The XMP toolkit is set up once, with a lock, so that metadata can be read and written from
// several threads; exiv2's warnings about foreign files are silenced.
void ensureExiv2Initialized()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmpToolkit, &xmpToolkitMutex());
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
    });
}

std::string exivPath(const QString& path)
{
    return std::string(QFile::encodeName(path).constData());
}

const char* const orientationKey = "Exif.Image.Orientation";

} // namespace

// ---------------------------------------------------------------- ImageMetadata

struct ImageMetadata::Data {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

ImageMetadata::ImageMetadata() : d(std::make_unique<Data>()) {}

ImageMetadata::~ImageMetadata() = default;

ImageMetadata::ImageMetadata(const ImageMetadata& other) : d(std::make_unique<Data>(*other.d)) {}

ImageMetadata& ImageMetadata::operator=(const ImageMetadata& other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}

bool ImageMetadata::hasOrientation() const
{
    return d->exif.findKey(Exiv2::ExifKey(orientationKey)) != d->exif.end();
}

int ImageMetadata::pixelWidth() const
{
    return d->pixelWidth;
}

int ImageMetadata::pixelHeight() const
{
    return d->pixelHeight;
}

int ImageMetadata::exifCount() const
{
    return int(d->exif.count());
}

void ImageMetadata::removeThumbnail()
{
    try {
        Exiv2::ExifThumb(d->exif).erase();
    } catch (...) {
    }
}

bool ImageMetadata::hasThumbnail() const
{
    try {
        return !std::string(Exiv2::ExifThumbC(d->exif).mimeType()).empty();
    } catch (...) {
        return false;
    }
}

QString ImageMetadata::value(const QString& key) const
{
    try {
        const std::string k = key.toStdString();
        if (key.startsWith(u"Exif.")) {
            const auto it = d->exif.findKey(Exiv2::ExifKey(k));
            if (it != d->exif.end())
                return QString::fromStdString(it->toString()).trimmed();
        } else if (key.startsWith(u"Iptc.")) {
            const auto it = d->iptc.findKey(Exiv2::IptcKey(k));
            if (it != d->iptc.end())
                return QString::fromStdString(it->toString()).trimmed();
        } else if (key.startsWith(u"Xmp.")) {
            ensureExiv2Initialized();
            const auto it = d->xmp.findKey(Exiv2::XmpKey(k));
            if (it != d->xmp.end())
                return QString::fromStdString(it->toString()).trimmed();
        }
    } catch (...) {
        // an unknown key or a value that cannot be shown
    }
    return {};
}

// ---------------------------------------------------------------- ImageFileRenderer

namespace {
// Qt's order for the EXIF turns: mirror first, then a quarter turn clockwise.
QImage applyRendererTransformation(const QImage& image, QImageIOHandler::Transformations turn)
{
    if (turn == QImageIOHandler::TransformationNone)
        return image;
    QImage result =
        image.mirrored(turn & QImageIOHandler::TransformationMirror, turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        result = result.transformed(QTransform().rotate(90));
    return result;
}
} // namespace

namespace ImageFileRenderer {

namespace {

// The file decoded upright; with a non-empty `atLeast` (upright pixels), at the smallest size
// the format reduces to while reading that still covers it.
QImage decodeUpright(const QString& path, QImage* recycled, const QSize& atLeast)
{
    if (!QFileInfo(path).isFile())
        throw ProcessingError::unreadableFile(path);
    const qint64 cap = SharedImageProcessingContext::maxDecodedPixels;
    // A picture over the cap is refused by its header, with its size in the message.
    const auto refuseHuge = [&](QSize stored, QImageIOHandler::Transformations turn) {
        if (stored.isValid() && qint64(stored.width()) * stored.height() > cap)
            throw ProcessingError::imageTooLarge(
                path, turn & QImageIOHandler::TransformationRotate90 ? stored.transposed() : stored);
    };
    if (JpegCodec::isJpegFile(path)) {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        const QImageIOHandler::Transformations turn = reader.transformation();
        refuseHuge(reader.size(), turn);
        const QSize storedAtLeast = turn & QImageIOHandler::TransformationRotate90 ? atLeast.transposed() : atLeast;
        // TurboJPEG refuses a truncated or damaged stream, where Qt's reader paints the
        // missing part grey; CMYK files go to Qt's reader, which converts them.
        bool isCmyk = false;
        if (std::optional<QImage> image = !atLeast.isEmpty()
                                              ? JpegCodec::decodeCovering(path, cap, storedAtLeast, &isCmyk)
                                              : JpegCodec::decode(path, cap, &isCmyk, recycled))
            return applyRendererTransformation(*image, turn);
        if (!isCmyk)
            throw ProcessingError::unreadableFile(path);
    }
    if (HeifImage::isHeifFile(path)) {
        refuseHuge(HeifImage::displaySize(path).value_or(QSize()), QImageIOHandler::TransformationNone);
        std::optional<QImage> image = HeifImage::decode(path, cap);
        if (!image || image->isNull())
            throw ProcessingError::unreadableFile(path);
        return *image;
    }
    if (!PngChunkGuard::isSoundFile(path))
        throw ProcessingError::unreadableFile(path);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    const QImageIOHandler::Transformations turn = reader.transformation();
    refuseHuge(stored, turn);
    if (stored.isValid() && !atLeast.isEmpty() && reader.format() == "png") {
        const QSize storedAtLeast = turn & QImageIOHandler::TransformationRotate90 ? atLeast.transposed() : atLeast;
        const int shrink = std::min(
            {stored.width() / storedAtLeast.width(), stored.height() / storedAtLeast.height(), PngCodec::maxShrink});
        if (shrink >= 2) {
            const std::optional<QImage> reduced = PngCodec::decodeReduced(path, shrink, cap);
            if (!reduced)
                throw ProcessingError::unreadableFile(path);
            return applyRendererTransformation(*reduced, turn);
        }
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw ProcessingError::unreadableFile(path);
    return image;
}

// The file decoded upright, its colours brought to sRGB.
QImage decodeUprightSRgb(const QString& path, QImage* recycled, const QSize& atLeast)
{
    QImage image = decodeUpright(path, recycled, atLeast);
    ImageColorProfile::convertToSRgb(image, path);
    return image;
}

} // namespace

QImage normalizedImage(const QString& path)
{
    return decodeUprightSRgb(path, nullptr, QSize());
}

QImage normalizedImage(const QString& path, QImage* recycled)
{
    return decodeUprightSRgb(path, recycled, QSize());
}

QImage normalizedImageCovering(const QString& path, const QSize& atLeast)
{
    return decodeUprightSRgb(path, nullptr, atLeast);
}

std::optional<QByteArray> uprightJpegRecompressed(const QString& path, int quality)
{
    if (!QFileInfo(path).isFile())
        throw ProcessingError::unreadableFile(path);
    if (!JpegCodec::isJpegFile(path))
        return std::nullopt;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // A profile to convert from, like a turn, needs the decoded picture.
    if (reader.transformation() != QImageIOHandler::TransformationNone || ImageColorProfile::declaredColorSpace(path))
        return std::nullopt;
    const qint64 cap = SharedImageProcessingContext::maxDecodedPixels;
    if (const QSize stored = reader.size(); stored.isValid() && qint64(stored.width()) * stored.height() > cap)
        throw ProcessingError::imageTooLarge(path, stored);
    bool isCmyk = false;
    if (std::optional<QByteArray> bytes = JpegCodec::recompress(path, cap, quality, &isCmyk))
        return bytes;
    if (isCmyk)
        return std::nullopt;
    throw ProcessingError::unreadableFile(path);
}

namespace {

QImage decodeStored(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw ProcessingError::unreadableFile(path);
    const qint64 cap = SharedImageProcessingContext::maxDecodedPixels;
    if (HeifImage::isHeifFile(path)) {
        const QSize size = HeifImage::storedSize(path).value_or(QSize());
        if (size.isValid() && qint64(size.width()) * size.height() > cap)
            throw ProcessingError::imageTooLarge(path, size);
        std::optional<QImage> image = HeifImage::decodeStored(path, cap);
        if (!image || image->isNull())
            throw ProcessingError::unreadableFile(path);
        return *image;
    }
    if (!PngChunkGuard::isSoundFile(path))
        throw ProcessingError::unreadableFile(path);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QSize stored = reader.size();
    if (stored.isValid() && qint64(stored.width()) * stored.height() > cap)
        throw ProcessingError::imageTooLarge(path, stored);
    if (JpegCodec::isJpegFile(path)) {
        // TurboJPEG refuses a damaged stream that Qt's reader would paint grey; CMYK goes to Qt.
        bool isCmyk = false;
        if (std::optional<QImage> image = JpegCodec::decode(path, cap, &isCmyk, nullptr))
            return *image;
        if (!isCmyk)
            throw ProcessingError::unreadableFile(path);
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw ProcessingError::unreadableFile(path);
    return image;
}

} // namespace

QImage storedImage(const QString& path)
{
    QImage image = decodeStored(path);
    ImageColorProfile::convertToSRgb(image, path);
    return image;
}

std::optional<QSize> uprightPixelSize(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    if (HeifImage::isHeifFile(path))
        return HeifImage::displaySize(path);
    if (!PngChunkGuard::isSoundFile(path))
        return std::nullopt;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return std::nullopt;
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}

std::optional<qint64> normalizedImageBytes(const QString& path)
{
    const std::optional<QSize> size = uprightPixelSize(path);
    if (!size)
        return std::nullopt;
    const qint64 picture = qint64(size->width()) * size->height() * 4;
    const qint64 file = std::max<qint64>(0, QFileInfo(path).size());
    if (!JpegCodec::isJpegFile(path))
        return picture + file;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // The turned copy is made once the decoder and the file's bytes are gone.
    const qint64 turned = reader.transformation() == QImageIOHandler::TransformationNone ? 0 : picture;
    return picture + std::max(file + JpegCodec::decoderHeldBytes(path).value_or(0), turned);
}

std::optional<QSize> uprightChromaSampling(const QString& path)
{
    if (!QFileInfo(path).isFile() || !JpegCodec::isJpegFile(path))
        return std::nullopt;
    std::optional<QSize> sampling = JpegCodec::chromaSampling(path);
    if (!sampling)
        return std::nullopt;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        sampling->transpose();
    return sampling;
}

std::optional<ImageMetadata> metadataWithoutOrientation(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    ensureExiv2Initialized();
    ImageMetadata metadata;
    bool read = false;
    try {
        auto image = Exiv2::ImageFactory::open(exivPath(path));
        if (image.get()) {
            image->readMetadata();
            metadata.d->exif = image->exifData();
            metadata.d->iptc = image->iptcData();
            metadata.d->xmp = image->xmpData();
            metadata.d->pixelWidth = image->pixelWidth();
            metadata.d->pixelHeight = image->pixelHeight();
            read = true;
        }
    } catch (...) {
        read = false;
    }
    // HEIF files that exiv2 cannot open: the Exif block through libheif.
    if (HeifImage::isHeifFile(path)) {
        if (metadata.d->exif.empty()) {
            const QByteArray tiff = HeifImage::exifBlock(path);
            if (!tiff.isEmpty()) {
                try {
                    Exiv2::ExifParser::decode(metadata.d->exif, reinterpret_cast<const Exiv2::byte*>(tiff.constData()),
                                              uint32_t(tiff.size()));
                } catch (...) {
                    metadata.d->exif.clear();
                }
            }
        }
        if (const std::optional<QSize> size = HeifImage::storedSize(path)) {
            metadata.d->pixelWidth = size->width();
            metadata.d->pixelHeight = size->height();
            read = true;
        }
    }
    if (!read)
        return std::nullopt;
    // Formats whose reader in exiv2 does not record the size: the image header through Qt.
    if ((metadata.d->pixelWidth <= 0 || metadata.d->pixelHeight <= 0) && PngChunkGuard::isSoundFile(path)) {
        QImageReader reader(path);
        reader.setAutoTransform(false);
        const QSize size = reader.size();
        if (size.isValid()) {
            metadata.d->pixelWidth = size.width();
            metadata.d->pixelHeight = size.height();
        }
    }
    try {
        const auto it = metadata.d->exif.findKey(Exiv2::ExifKey(orientationKey));
        if (it != metadata.d->exif.end())
            metadata.d->exif.erase(it);
    } catch (...) {
        return std::nullopt;
    }
    return metadata;
}

bool writeMetadata(const QString& path, const ImageMetadata& metadata)
{
    if (!QFileInfo(path).isFile())
        return false;
    ensureExiv2Initialized();
    try {
        auto image = Exiv2::ImageFactory::open(exivPath(path));
        if (!image.get())
            return false;
        if (image->checkMode(Exiv2::mdExif) != Exiv2::amReadWrite && image->checkMode(Exiv2::mdExif) != Exiv2::amWrite)
            return false;
        image->readMetadata();
        Exiv2::ExifData exif = metadata.d->exif;
        // The pixels written by the tools are upright: the orientation says so, or is absent,
        // so that no viewer turns them a second time.
        const auto it = exif.findKey(Exiv2::ExifKey(orientationKey));
        if (it != exif.end())
            exif.erase(it);
        if (!exif.empty())
            exif[orientationKey] = uint16_t(1);
        // The pixels written are sRGB (converted as they were read): the tags that name the
        // source's colour space say so, so that no viewer takes them for Adobe RGB.
        if (exif.findKey(Exiv2::ExifKey("Exif.Photo.ColorSpace")) != exif.end())
            exif["Exif.Photo.ColorSpace"] = uint16_t(1);
        if (exif.findKey(Exiv2::ExifKey("Exif.Iop.InteroperabilityIndex")) != exif.end())
            exif["Exif.Iop.InteroperabilityIndex"] = std::string("R98");
        image->setExifData(exif);
        if (image->checkMode(Exiv2::mdIptc) == Exiv2::amReadWrite || image->checkMode(Exiv2::mdIptc) == Exiv2::amWrite)
            image->setIptcData(metadata.d->iptc);
        if (image->checkMode(Exiv2::mdXmp) == Exiv2::amReadWrite || image->checkMode(Exiv2::mdXmp) == Exiv2::amWrite) {
            Exiv2::XmpData xmp = metadata.d->xmp;
            const auto x = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
            if (x != xmp.end())
                xmp.erase(x);
            const auto profile = xmp.findKey(Exiv2::XmpKey("Xmp.photoshop.ICCProfile"));
            if (profile != xmp.end())
                xmp.erase(profile);
            if (xmp.findKey(Exiv2::XmpKey("Xmp.exif.ColorSpace")) != xmp.end())
                xmp["Xmp.exif.ColorSpace"] = std::string("1");
            image->setXmpData(xmp);
        }
        image->writeMetadata();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace ImageFileRenderer

// ---------------------------------------------------------------- SharedImageProcessingContext

namespace SharedImageProcessingContext {

namespace {

// An image of maxDecodedPixels at 4 bytes a pixel (1 GiB) is the largest Qt may allocate.
constexpr qint64 kMaxDecodedBytes = maxDecodedPixels * 4;

// The budget of the large full-size decodes, in kibibytes so that it fits a semaphore's count.
QSemaphore& largeDecodeBudget()
{
    static QSemaphore budget(int(kMaxDecodedBytes / 1024));
    return budget;
}

// Holds a large decode's share of the budget until it is destroyed; holds nothing for a
// picture of largeDecodePixels or fewer.
class LargeDecodeLease {
public:
    LargeDecodeLease(const QSize& size, qint64 bytes)
    {
        if (qint64(size.width()) * size.height() <= largeDecodePixels)
            return;
        m_kibibytes = int(std::min(kMaxDecodedBytes, bytes) / 1024);
        largeDecodeBudget().acquire(m_kibibytes);
    }
    ~LargeDecodeLease()
    {
        if (m_kibibytes > 0)
            largeDecodeBudget().release(m_kibibytes);
    }
    LargeDecodeLease(const LargeDecodeLease&) = delete;
    LargeDecodeLease& operator=(const LargeDecodeLease&) = delete;

private:
    int m_kibibytes = 0;
};

// The bytes of `size` pixels in the format the decoder will produce (four a pixel when unknown).
qint64 decodedBytes(const QSize& size, QImage::Format format)
{
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return qint64(size.width()) * size.height() * std::max(8, bits) / 8;
}

} // namespace

namespace {

std::optional<QImage> downsampledPixels(const QString& path, double maxPixelDimension)
{
    if (!(maxPixelDimension >= 1.0) || !QFileInfo(path).isFile())
        return std::nullopt;
    const int maxSide = std::isfinite(maxPixelDimension) && maxPixelDimension < 1.0e9
                            ? int(std::floor(maxPixelDimension))
                            : 1'000'000'000;

    if (HeifImage::isHeifFile(path)) {
        // Taken as decoded in full: whether an embedded thumbnail will do is only known inside.
        const QSize shown = HeifImage::displaySize(path).value_or(QSize());
        const LargeDecodeLease lease(shown, decodedBytes(shown, QImage::Format_ARGB32));
        return HeifImage::decodeDownsampled(path, maxSide, maxDecodedPixels);
    }

    if (!PngChunkGuard::isSoundFile(path))
        return std::nullopt;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return std::nullopt;
    // The stored size: the scaled size is asked for before the orientation is applied, and a
    // quarter turn keeps the longest side.
    const QSize stored = reader.size();
    if (stored.isValid()) {
        const int longest = qMax(stored.width(), stored.height());
        if (longest > maxSide) {
            const double scale = double(maxSide) / longest;
            reader.setScaledSize(QSize(qBound(1, qRound(stored.width() * scale), maxSide),
                                       qBound(1, qRound(stored.height() * scale), maxSide)));
        }
    }
    // A PNG of at least twice the size is read row by row into blocks of whole pixels, then
    // scaled the rest of the way; it is never held at full size.
    if (stored.isValid() && reader.format() == "png") {
        const int longest = qMax(stored.width(), stored.height());
        const int shrink = std::min(longest / maxSide, PngCodec::maxShrink);
        if (shrink >= 2) {
            std::optional<QImage> reduced = PngCodec::decodeReduced(path, shrink, maxDecodedPixels);
            if (!reduced)
                return std::nullopt;
            const QImageIOHandler::Transformations turn = reader.transformation();
            const QImage image = applyRendererTransformation(*reduced, turn);
            const QSize upright = turn & QImageIOHandler::TransformationRotate90 ? stored.transposed() : stored;
            const double scale = double(maxSide) / longest;
            const QSize fitted(qBound(1, qRound(upright.width() * scale), maxSide),
                               qBound(1, qRound(upright.height() * scale), maxSide));
            return image.size() == fitted ? image
                                          : image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    // JPEG decodes at a fraction of its size; other formats decode in full first.
    const bool decodedInFull = stored.isValid() && reader.format() != "jpeg";
    const qint64 fullBytes = decodedInFull ? decodedBytes(stored, reader.imageFormat()) : 0;
    if (decodedInFull && (qint64(stored.width()) * stored.height() > maxDecodedPixels || fullBytes > kMaxDecodedBytes))
        return std::nullopt;
    QImage image;
    {
        const LargeDecodeLease lease(decodedInFull ? stored : QSize(), fullBytes);
        if (!reader.read(&image) || image.isNull())
            return std::nullopt;
    }
    // A reader that reported no size: scale after decoding.
    const int longest = qMax(image.width(), image.height());
    if (longest > maxSide)
        image = image.scaled(QSize(maxSide, maxSide), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

std::optional<QImage> downsampledImage(const QString& path, double maxPixelDimension)
{
    std::optional<QImage> image = downsampledPixels(path, maxPixelDimension);
    if (image)
        ImageColorProfile::convertToSRgb(*image, path);
    return image;
}

} // namespace SharedImageProcessingContext
