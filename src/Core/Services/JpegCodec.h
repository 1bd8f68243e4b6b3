#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// JPEG encoding and decoding through TurboJPEG. Safe to call from any thread.
namespace JpegCodec {
// The JPEG bytes of an opaque picture (RGB32, ARGB32 or Grayscale8; other formats are
// converted first) at `quality` 1…100, 4:2:0 below 90 and 4:4:4 from 90, no metadata.
// Empty when the encoder fails.
QByteArray encode(const QImage& image, int quality);
// The quality of a fraction 0…1 as the encoder takes it: round(fraction × 100), within 1…100.
int qualityFromFraction(double fraction);

// Luminance samples to one colour sample, across and down: 4:2:0 is 2 x 2, 4:2:2 is 2 x 1,
// 4:4:4 is 1 x 1.
inline constexpr QSize halfChroma(2, 2);
inline constexpr QSize fullChroma(1, 1);

// The JPEG bytes of an opaque picture at a fractional quality 0…1 for a search of the file size:
// the standard tables scaled as the encoder's whole qualities scale them, but by the fraction
// itself, so the size follows the quality without steps; colour sampled by `chromaBlock` (1 to 4
// each way; others give 4:2:0) at any quality (no jump at 0.9); the floating-point transform
// (the closest to the picture, and SIMD-fast in this library) and, up to 24 megapixels,
// optimised Huffman tables (the smallest file for its quality; beyond that their whole-picture
// buffer costs more memory than the picture). Grayscale8 pictures are written grey, others as
// RGB32. Empty when the encoder fails.
QByteArray encodeFitted(const QImage& image, double fraction, QSize chromaBlock = halfChroma);
// Fewer bytes than encodeFitted ever gives a picture of `size` at any quality (`grey`: a
// Grayscale8 picture; `chromaBlock` as encodeFitted takes it): every 8 x 8 block codes at least
// its DC difference and an end of block, no shorter than the Huffman tables allow (one bit each
// with optimised tables; with the standard ones, 2 + 4 bits a luminance block and 2 + 2 a colour
// block). A size whose bound is over a budget cannot fit it, whatever the pixels.
qint64 encodedBytesAtLeast(QSize size, bool grey, QSize chromaBlock = halfChroma);
// The colour sampling of a JPEG file as encodeFitted takes it (stored orientation), read from
// its header; none for other files, grey JPEGs and samplings TurboJPEG does not name.
std::optional<QSize> chromaSampling(const QString& path);

// The bytes the decoder holds beside the decoded picture while it decodes the file: a
// progressive (or other multi-scan) JPEG keeps every coefficient of the picture until its last
// scan (64 of two bytes each a block, whole blocks of every component, so 4:4:4 needs twice what
// 4:2:0 does); a single-scan one decodes a band of rows at a time and holds next to nothing (0).
// None for a file whose JPEG header cannot be read.
std::optional<qint64> decoderHeldBytes(const QString& path);

// The JPEG file decoded as RGB32 (stored orientation, no turn applied). None when the file is
// no JPEG TurboJPEG reads to RGB (CMYK files among them), is truncated or damaged, or has
// more than `maxPixels` pixels. `isCmyk` (when given) tells whether the file is a CMYK JPEG,
// which other readers must decode. `recycled` (when given) is a picture nobody needs any more:
// one of the same size and format lends its memory, which a batch of camera photos would
// otherwise take afresh from the system, page by page, for every photo. The file is read whole
// into memory first, never mapped; one that changes while it is read, or cannot be read, throws
// ProcessingError::unreadableFile naming it and saying why (as decodeCovering and recompress).
std::optional<QImage> decode(const QString& path, qint64 maxPixels, bool* isCmyk = nullptr, QImage* recycled = nullptr);
// The same, decoded at the smallest of the decoder's scales (1/8 to 1) whose size still covers
// `atLeast` in both sides (stored orientation): the scaled inverse transform skips the detail
// a smaller picture cannot show, so a 24-megapixel photo wanted at 1080 pixels decodes at a
// quarter of each side. An empty `atLeast` gives the full size.
std::optional<QImage> decodeCovering(const QString& path, qint64 maxPixels, const QSize& atLeast,
                                     bool* isCmyk = nullptr);
// The JPEG file decoded and encoded again at `quality` (as encode takes it) row by row, the
// decoder a band of rows ahead of the encoder on a thread of its own: the bytes
// encode(*decode(path, maxPixels), quality) gives, without the whole picture held. None when
// decode gives none (`isCmyk` told the same way) or the encoder fails.
std::optional<QByteArray> recompress(const QString& path, qint64 maxPixels, int quality, bool* isCmyk = nullptr);
// The JPEG bytes with a JFIF density of `dotsPerInch` both ways, so readers size the picture on
// paper (the encoder writes none); a JFIF header is added when the bytes have none. Bytes that are
// no JPEG come back as they are.
QByteArray withDensity(const QByteArray& jpeg, int dotsPerInch);
// Whether the file starts with a JPEG start-of-image marker.
bool isJpegFile(const QString& path);
} // namespace JpegCodec
