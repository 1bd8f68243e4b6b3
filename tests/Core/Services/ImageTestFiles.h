#pragma once

// Small image, PDF and sound files made by the tests themselves.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace ImageTestFiles {

inline const QColor markerColor{230, 20, 20};
inline const QColor fillColor{20, 40, 220};

// A blue picture with a red square in its stored top-left corner (a quarter of the short side).
inline QImage markedImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fillColor);
    QPainter painter(&image);
    const int side = qMax(1, qMin(width, height) / 4);
    painter.fillRect(0, 0, side, side, markerColor);
    return image;
}

// The box of the pixels darker than `gray` (none when there are none).
inline QRect inkBounds(const QImage& image, int gray)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < gray) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

inline bool isMarker(QRgb c)
{
    return qRed(c) > 160 && qBlue(c) < 100;
}
inline bool isFill(QRgb c)
{
    return qBlue(c) > 160 && qRed(c) < 100;
}

inline bool setExifOrientation(const QString& path, int orientation)
{
    try {
        auto image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        exif["Exif.Image.Orientation"] = uint16_t(orientation);
        exif["Exif.Image.Make"] = std::string("Tolvane Test Camera");
        exif["Exif.Photo.DateTimeOriginal"] = std::string("2024:05:06 07:08:09");
        image->setExifData(exif);
        image->writeMetadata();
        return true;
    } catch (...) {
        return false;
    }
}

// A JPEG of `image` whose EXIF says it must be turned by `orientation` (1…8) to be shown.
inline bool writeOrientedJpeg(const QString& path, const QImage& image, int orientation)
{
    return image.save(path, "JPEG", 95) && setExifOrientation(path, orientation);
}

inline quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const char* type, const QByteArray& body)
{
    QByteArray chunk;
    quint32 length = qToBigEndian(quint32(body.size()));
    chunk.append(reinterpret_cast<const char*>(&length), 4);
    QByteArray typed = QByteArray(type, 4) + body;
    chunk.append(typed);
    const quint32 crc = qToBigEndian(crc32(typed));
    chunk.append(reinterpret_cast<const char*>(&crc), 4);
    return chunk;
}

// A tiny PNG whose header claims `width` × `height` RGBA pixels and whose data is a few bytes.
inline bool writePngHeaderOnly(const QString& path, quint32 width, quint32 height)
{
    QByteArray ihdr;
    const quint32 w = qToBigEndian(width), h = qToBigEndian(height);
    ihdr.append(reinterpret_cast<const char*>(&w), 4);
    ihdr.append(reinterpret_cast<const char*>(&h), 4);
    ihdr.append(char(8)); // bit depth
    ihdr.append(char(6)); // RGBA
    ihdr.append(3, char(0));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += pngChunk("IHDR", ihdr);
    png += pngChunk("IDAT", QByteArray("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9));
    png += pngChunk("IEND", {});
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}

inline bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A PDF written by hand from its objects (numbered from 1, object 1 the catalogue).
inline bool writeHandMadePdf(const QString& path, const QStringList& objects)
{
    QByteArray pdf("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i].toLatin1() + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return writeText(path, pdf);
}

// Whether libheif can encode HEVC here (libheif with x265).
inline bool canEncodeHeic()
{
    heif_init(nullptr);
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

// A HEIC of `image` (stored as given) whose irot/imir boxes turn it by `orientation` to be shown.
// `exif`: a TIFF-structured EXIF block stored with the picture (none when empty).
// `iccProfile`: a colour profile stored with the picture (none when empty).
inline bool writeHeic(const QString& path, const QImage& source, heif_orientation orientation,
                      const QByteArray& exif = {}, const QByteArray& iccProfile = {})
{
    heif_init(nullptr);
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_image* picture = nullptr;
    bool ok =
        heif_image_create(image.width(), image.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &picture)
                .code
            == heif_error_Ok
        && heif_image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), 8).code
               == heif_error_Ok;
    if (ok) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(plane + qsizetype(y) * stride, image.constScanLine(y), size_t(image.width()) * 3);
        if (!iccProfile.isEmpty())
            ok = heif_image_set_raw_color_profile(picture, "prof", iccProfile.constData(), size_t(iccProfile.size()))
                     .code
                 == heif_error_Ok;
    }
    heif_encoder* encoder = nullptr;
    ok = ok && heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, 95);
        heif_encoding_options* options = heif_encoding_options_alloc();
        options->image_orientation = orientation;
        options->macOS_compatibility_workaround = 0; // one coded item, no grid wrapper
        heif_image_handle* handle = nullptr;
        ok = heif_context_encode_image(context, picture, encoder, options, &handle).code == heif_error_Ok
             && (exif.isEmpty()
                 || heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size())).code
                        == heif_error_Ok)
             && heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
        if (handle)
            heif_image_handle_release(handle);
        heif_encoding_options_free(options);
    }
    if (encoder)
        heif_encoder_release(encoder);
    if (picture)
        heif_image_release(picture);
    heif_context_free(context);
    return ok;
}

// A picture of seeded coloured noise over a gradient: JPEG sizes of it grow steadily with
// the quality, as a photo's do.
inline QImage noisyImage(int width, int height, unsigned seed = 7)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-40, 40);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] =
                qRgb(qBound(0, x * 255 / qMax(1, width) + noise(random), 255),
                     qBound(0, y * 255 / qMax(1, height) + noise(random), 255), qBound(0, 128 + noise(random), 255));
    }
    return image;
}

// A CMYK JPEG (Adobe's inverted convention, as cameras and Photoshop write it) that shows `image`.
inline bool writeCmykJpeg(const QString& path, const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    QByteArray cmyk(qsizetype(image.width()) * image.height() * 4, Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            char* p = cmyk.data() + (qsizetype(y) * image.width() + x) * 4;
            p[0] = char(qRed(c)), p[1] = char(qGreen(c)), p[2] = char(qBlue(c)), p[3] = char(255);
        }
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = handle
                    && tjCompress2(handle, reinterpret_cast<const unsigned char*>(cmyk.constData()), image.width(),
                                   image.width() * 4, image.height(), TJPF_CMYK, &buffer, &size, TJSAMP_444, 95, 0)
                           == 0;
    const QByteArray bytes = ok ? QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size)) : QByteArray();
    tjFree(buffer);
    if (handle)
        tjDestroy(handle);
    QFile file(path);
    return ok && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A JPEG of `image` in the colour sampling `subsampling` (TJSAMP_*), progressive when asked.
inline bool writeJpeg(const QString& path, const QImage& source, int subsampling, bool progressive)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = handle
                    && tjCompress2(handle, image.constBits(), image.width(), int(image.bytesPerLine()), image.height(),
                                   TJPF_BGRX, &buffer, &size, subsampling, 90, progressive ? TJFLAG_PROGRESSIVE : 0)
                           == 0;
    const QByteArray bytes = ok ? QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size)) : QByteArray();
    tjFree(buffer);
    if (handle)
        tjDestroy(handle);
    QFile file(path);
    return ok && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The first `keep` bytes of a file written again in its place.
inline bool truncateFile(const QString& path, qint64 keep)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.resize(keep);
}

// A mono 16-bit PCM WAV of `seconds` of a 440 Hz tone at `rate` samples a second.
inline bool writeWav(const QString& path, double seconds, int rate = 8000)
{
    const quint32 samples = quint32(std::lround(seconds * rate));
    QByteArray data;
    data.reserve(qsizetype(samples) * 2);
    for (quint32 i = 0; i < samples; ++i) {
        const qint16 s = qToLittleEndian(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate)));
        data.append(reinterpret_cast<const char*>(&s), 2);
    }
    auto le32 = [](quint32 v) {
        v = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char*>(&v), 4);
    };
    auto le16 = [](quint16 v) {
        v = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char*>(&v), 2);
    };
    QByteArray wav = "RIFF" + le32(quint32(36 + data.size())) + "WAVE";
    wav += "fmt " + le32(16) + le16(1) + le16(1) + le32(quint32(rate)) + le32(quint32(rate * 2)) + le16(2) + le16(16);
    wav += "data" + le32(quint32(data.size())) + data;
    return writeText(path, wav);
}

} // namespace ImageTestFiles
