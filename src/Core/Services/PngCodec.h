#pragma once

#include <QImage>
#include <QString>

#include <optional>

// PNG files written quickly, and read at reduced size through libpng, row by row as they are inflated: only one row
// of the file and the reduced picture are held (an interlaced file, whose passes each cover the
// whole picture, instead holds one sum per reduced pixel, and makes the picture in their memory),
// never the picture at full size. Safe to call from any thread.
namespace PngCodec {
// The largest block side a reduction averages (the sums of a block stay within 32 bits).
constexpr int maxShrink = 4096;

// Whether the file starts with the PNG signature.
bool isPngFile(const QString& path);

// The file with every `shrink` x `shrink` block of its pixels averaged into one pixel (blocks at
// the right and bottom edges average the pixels they hold): ceil(width / shrink) x
// ceil(height / shrink) pixels, stored orientation. ARGB32_Premultiplied when the file has
// transparency (averaged premultiplied, so clear pixels lend no colour), else RGB32; the file's
// ICC profile becomes the colour space. `shrink` is taken within 1…maxShrink. None when the file
// is no PNG (or a FIFO or device), has more than `maxPixels` pixels, or is truncated or damaged.
std::optional<QImage> decodeReduced(const QString& path, int shrink, qint64 maxPixels);

// The PNG file's bytes of `image` written quickly rather than small, for large pictures someone is
// waiting for: rows straight from the picture (RGB32 as RGB, ARGB32 as RGBA, Grayscale8 as grey;
// other formats converted to one of these first), each filtered by its left or its upper
// neighbour, whichever suits the row, and the filtered bytes run-length coded: a photo or a
// rendered vector page in well under half the time of zlib's fastest level and about as small;
// pages of text on white come out about a third larger. Its density is kept, no texts; a picture
// in another colour space than sRGB carries its profile. Empty when the encoder fails.
QByteArray encodeQuick(const QImage& image);
} // namespace PngCodec
