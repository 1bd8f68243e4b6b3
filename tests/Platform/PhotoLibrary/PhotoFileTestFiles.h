/*
 * Builds JPEG, HEIC and movie files with the metadata a phone leaves in them, down to the bytes of
 * the maker note, so that tests can read them back. A caller collects the wanted values in an
 * ExifFields, fillExif turns them into exiv2 data, and a writer puts that data into a picture on
 * disk. JPEGs are saved first and then reopened to receive the metadata, while a HEIC gets its
 * encoded Exif block together with the pixels. writeLivePhoto joins both halves by giving a still
 * and a movie one content identifier.
 */
#pragma once

// Photos and maker notes as an iPhone writes them, made by the tests with exiv2.

#include "Core/Services/ImageTestFiles.h"
#include "Support/VideoTestFiles.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QtEndian>

#include <exiv2/exiv2.hpp>

namespace PhotoFileTestFiles {

// A big-endian iPhone maker note holding a burst id and a content identifier (either may be empty).
inline QByteArray iphoneMakerNote(const QByteArray& burstId, const QByteArray& contentId)
{
    // TIFF directories want their entries in ascending tag order, so 0x000b goes in before 0x0011.
    // The closing NUL is part of each value and counts in its size. With both ids empty the result
    // is still a 20-byte note without entries, not an empty array.
    QList<QPair<quint16, QByteArray>> entries;
    if (!burstId.isEmpty())
        entries.append({0x000b, burstId + '\0'});
    if (!contentId.isEmpty())
        entries.append({0x0011, contentId + '\0'});
    const auto u16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    const auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    // The length 10 takes in the NUL after "Apple iOS". With the 1, the "MM" byte order mark and
    // the entry count, the header comes to 16 bytes.
    QByteArray note = QByteArray("Apple iOS", 10) + u16(1) + "MM" + u16(quint16(entries.size()));
    QByteArray data;
    // Values start behind the header, 12 bytes per entry and the 4-byte zero that ends the
    // directory: 16 + 12 + 4 = 32 for one entry, 44 for two. Offsets count from the start of the
    // note.
    const qsizetype dataStart = note.size() + entries.size() * 12 + 4;
    for (const auto& [tag, value] : entries) {
        note += u16(tag) + u16(2) + u32(quint32(value.size())) + u32(quint32(dataStart + data.size()));
        data += value;
    }
    return note + u32(0) + data;
}

// EXIF fields the library reads; empty ones are not written.
struct ExifFields {
    // The pointers are borrowed, so the text must live until the fields are written; string
    // literals do.
    const char* dateTimeOriginal = nullptr;
    const char* subSecTimeOriginal = nullptr;
    const char* offsetTimeOriginal = nullptr;
    const char* lensModel = nullptr;
    const char* userComment = nullptr; // exiv2's form, "charset=Ascii Screenshot"
    QByteArray makerNote;
};

inline ExifFields dated(const char* dateTimeOriginal, const char* subSeconds = nullptr, const char* offset = nullptr)
{
    ExifFields fields;
    fields.dateTimeOriginal = dateTimeOriginal;
    fields.subSecTimeOriginal = subSeconds;
    fields.offsetTimeOriginal = offset;
    return fields;
}

inline ExifFields withLens(const char* lensModel)
{
    ExifFields fields;
    fields.lensModel = lensModel;
    return fields;
}

inline ExifFields withComment(const char* userComment)
{
    ExifFields fields;
    fields.userComment = userComment;
    return fields;
}

inline ExifFields withMakerNote(const QByteArray& makerNote)
{
    ExifFields fields;
    fields.makerNote = makerNote;
    return fields;
}

inline void fillExif(Exiv2::ExifData& exif, const ExifFields& fields)
{
    // exiv2 picks its maker note decoder by the camera make, so this is set even when no other
    // field is.
    exif["Exif.Image.Make"] = std::string("Apple");
    const std::pair<const char*, const char*> texts[] = {
        {"Exif.Photo.DateTimeOriginal", fields.dateTimeOriginal},
        {"Exif.Photo.SubSecTimeOriginal", fields.subSecTimeOriginal},
        {"Exif.Photo.OffsetTimeOriginal", fields.offsetTimeOriginal},
        {"Exif.Photo.LensModel", fields.lensModel},
        {"Exif.Photo.UserComment", fields.userComment},
    };
    // Only a null pointer leaves a field out; an empty string would be written as an empty value.
    for (const auto& [key, text] : texts)
        if (text)
            exif[key] = std::string(text);
    if (!fields.makerNote.isEmpty()) {
        Exiv2::DataValue value(Exiv2::undefined);
        value.read(reinterpret_cast<const Exiv2::byte*>(fields.makerNote.constData()), long(fields.makerNote.size()),
                   Exiv2::bigEndian);
        exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &value);
    }
}

inline bool writeJpeg(const QString& path, const ExifFields& fields, const QSize& size = {48, 32})
{
    if (!ImageTestFiles::markedImage(size.width(), size.height()).save(path, "JPEG", 90))
        return false;
    try {
        // exiv2 edits a file that already exists, hence the save above. Changes stay in memory
        // until writeMetadata, and whatever exiv2 throws on the way becomes a false return.
        auto image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        fillExif(exif, fields);
        image->setExifData(exif);
        image->writeMetadata();
        return true;
    } catch (...) {
        return false;
    }
}

// A HEIC whose primary image carries an Exif block, as a phone writes it.
inline bool writeHeicWithExif(const QString& path, const QSize& size, const ExifFields& fields)
{
    Exiv2::ExifData exif;
    fillExif(exif, fields);
    Exiv2::Blob tiff;
    Exiv2::ExifParser::encode(tiff, Exiv2::bigEndian, exif);
    return ImageTestFiles::writeHeic(path, ImageTestFiles::markedImage(size.width(), size.height()),
                                     heif_orientation_normal,
                                     QByteArray(reinterpret_cast<const char*>(tiff.data()), qsizetype(tiff.size())));
}

// A Live Photo as a phone leaves it: a still (HEIC when the name says so, else JPEG) whose maker
// note carries `contentId`, and a movie that names the same content identifier.
inline bool writeLivePhoto(const QString& stillPath, const QString& moviePath, const QByteArray& contentId,
                           VideoTestFiles::MovieOptions movie = {})
{
    ExifFields fields;
    fields.dateTimeOriginal = "2024:06:01 12:00:00";
    fields.makerNote = iphoneMakerNote({}, contentId);
    // The still takes the movie's dimensions, so both halves of the pair match.
    const QSize size(movie.width, movie.height);
    const bool still = stillPath.endsWith(QStringLiteral(".heic"), Qt::CaseInsensitive)
                           ? writeHeicWithExif(stillPath, size, fields)
                           : writeJpeg(stillPath, fields, size);
    // `movie` is a copy, so neither this entry nor the container below reaches the caller's
    // options.
    movie.metadata.append({"com.apple.quicktime.content.identifier", contentId});
    if (moviePath.endsWith(QStringLiteral(".mov"), Qt::CaseInsensitive))
        movie.container = "mov";
    return still && VideoTestFiles::writeVideo(moviePath, movie);
}

} // namespace PhotoFileTestFiles
