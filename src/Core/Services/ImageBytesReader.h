#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// Pictures decoded from bytes in memory (a picked photo, a file read whole), as their pixels
// stand: the orientation tag is not applied. The size is read from the header first, so a
// picture that declares more than `maxPixels` is refused before any pixel is decoded, and one
// larger than `maxSide` on its longest side is decoded at reduced size (JPEG scales while
// decoding). Animated pictures give their first frame. Safe on any thread.
namespace ImageBytesReader {
// None when the bytes are no picture that says its size, declare too many pixels, or fail to
// decode (truncated, corrupt).
std::optional<QImage> read(const QByteArray& bytes, int maxSide, qint64 maxPixels);
} // namespace ImageBytesReader
