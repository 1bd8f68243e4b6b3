#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// HEIC/HEIF files read with libheif: used by the image helpers that Qt's own readers cannot
// serve. Every function is safe to call from any thread and reports failure as none.
namespace HeifImage {
// Whether the file starts like a HEIF file that libheif can read (decided from its first bytes).
bool isHeifFile(const QString& path);
// The primary image's coded size from its `ispe` property, before rotation, mirroring or
// cropping; libheif's transformed size when the file has no `ispe`. Nothing is decoded.
std::optional<QSize> storedSize(const QString& path);
// The primary image's size after its irot/imir/clap transforms (the upright size).
std::optional<QSize> displaySize(const QString& path);
// The primary image decoded with its transforms applied (upright), as RGB32 or
// ARGB32_Premultiplied; none when it cannot be decoded or has more than `maxPixels` pixels.
// Every decoded picture carries the colour space its file declares (an ICC profile, or nclx
// primaries such as a phone's Display P3), none for sRGB's own.
std::optional<QImage> decode(const QString& path, qint64 maxPixels);
// The primary image as coded, its rotation, mirroring and cropping not applied.
std::optional<QImage> decodeStored(const QString& path, qint64 maxPixels);
// The primary image with its longest side at most `maxSide`, upright, from an embedded
// thumbnail when one is at least that large, else decoded in full (up to `maxPixels`) and
// scaled down. Never larger than the image itself.
std::optional<QImage> decodeDownsampled(const QString& path, int maxSide, qint64 maxPixels);
// The picture encoded as a one-image HEIC (HEVC through libheif's encoder, x265 here) at
// `quality` 0…100, its alpha channel kept, no metadata. Empty when there is no HEVC encoder or
// encoding fails.
QByteArray encode(const QImage& image, int quality);
// Whether libheif has an HEVC encoder on this system.
bool canEncode();
// The primary image's Exif block as a TIFF stream (the 4-byte offset prefix removed); empty
// when there is none.
QByteArray exifBlock(const QString& path);
} // namespace HeifImage
