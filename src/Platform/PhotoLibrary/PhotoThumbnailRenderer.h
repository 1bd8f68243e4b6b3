#pragma once

#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QTransform>

#include <array>
#include <optional>

// Thumbnails of the library's files, decoded at reduced size and upright: photos through the
// shared downsampling reader (JPEG scaled decoding, HEIF thumbnails, EXIF orientation applied
// once), movies from their first decodable frame, turned as their display matrix says.
// Every function is safe to call from any thread.
namespace PhotoThumbnailRenderer {

// The file's thumbnail for `targetSize` (pixels): aspectFit gives the largest size that fits
// inside the target, aspectFill the smallest size that covers it (the whole picture, never
// cropped); never larger than the picture itself. None when the file cannot be read or decoded
// (unreadable, truncated, not a picture or movie) or the target is empty.
std::optional<QImage> render(const QString& path, bool isVideo, const QSize& targetSize, PhotoImageContentMode mode);

// The upright size of the still picture at `path` when every thumbnail of it means reading the
// whole file, whatever the thumbnail's size (every format but JPEG; a PNG is read at reduced size
// but still read whole), and it has more than
// SharedImageProcessingContext::largeDecodePixels; none for any other file. Reads the header only.
std::optional<QSize> largePictureSize(const QString& path);

// The size a `source`-sized picture is shown at in `target` with `mode`, never larger than
// `source`; at least 1 x 1. Invalid when either size is empty.
QSize scaledSize(const QSize& source, const QSize& target, PhotoImageContentMode mode);

} // namespace PhotoThumbnailRenderer
