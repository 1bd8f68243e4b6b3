#pragma once

// Pictures and files the watermark and redaction tests share.

#include "Core/Services/ImageFileWriter.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <exiv2/exiv2.hpp>

namespace PrivacyTestImages {

// A JPEG at `path` carrying an orientation, a capture date, a GPS position, an embedded preview
// picture and an XMP description, as a phone photo does.
inline void writeTaggedJpeg(const QString& path, const QImage& pixels, int orientation)
{
    ImageFileWriter::write(pixels, StillImageFormat::Jpeg, 90, path);
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Orientation"] = uint16_t(orientation);
    exif["Exif.Photo.DateTimeOriginal"] = std::string("2024:05:06 07:08:09");
    exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string("N");
    exif["Exif.GPSInfo.GPSLatitude"] = std::string("31/1 14/1 0/1");
    const QByteArray thumb = ImageFileWriter::encode(pixels.scaled(16, 12), StillImageFormat::Jpeg, 80);
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumb.constData()),
                                            long(thumb.size()));
    Exiv2::XmpData xmp;
    xmp["Xmp.dc.description"] = std::string("holiday");
    image->setExifData(exif);
    image->setXmpData(xmp);
    image->writeMetadata();
}

struct StoredMetadata {
    bool hasGps = false;
    bool hasDate = false;
    bool hasThumbnail = false;
    bool hasXmp = false;
    bool hasPngText = false;
    long orientation = 0; // 0: none
};

// What exiv2 reads back from a file.
inline StoredMetadata readBack(const QString& path)
{
    StoredMetadata found;
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    for (const Exiv2::Exifdatum& d : exif) {
        if (d.groupName() == "GPSInfo")
            found.hasGps = true;
        if (d.key() == "Exif.Photo.DateTimeOriginal")
            found.hasDate = true;
        if (d.key() == "Exif.Image.Orientation")
            found.orientation = d.toLong();
    }
    found.hasThumbnail = !std::string(Exiv2::ExifThumbC(exif).mimeType()).empty();
    found.hasXmp = !image->xmpData().empty();
    found.hasPngText = !image->comment().empty();
    return found;
}

// Columns of two colours, `side` pixels wide each: left half red, right half blue on a tall
// picture, so a quarter turn is seen in the pixels.
inline QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? qRgb(220, 30, 30) : qRgb(30, 30, 220));
    return image;
}

} // namespace PrivacyTestImages
