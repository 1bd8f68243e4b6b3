#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// The still-image formats the image tools write.
enum class StillImageFormat { Jpeg, Png, Heic };

// Pictures written as new files: JPEG through TurboJPEG, PNG through Qt, HEIC through libheif.
// Only pixels are written, never metadata of a source. Every file is written under a temporary
// name and renamed into place, so a failed write leaves nothing behind. Safe on any thread.
namespace ImageFileWriter {
// The picture on an opaque white canvas of its size (JPEG has no transparency); an opaque
// picture comes back as it is, without a copy.
QImage flattenedOnWhite(const QImage& image);
// The same in the picture's own memory, which the caller holds alone: transparent pixels are laid
// on white and the picture becomes RGB32 (ARGB32 pictures keep their buffer; other transparent
// formats are converted first). An opaque picture is left as it is. A huge picture then needs no
// second frame on its way into a JPEG.
void flattenOnWhite(QImage& image);
// The file's bytes for `format`: JPEG flattened on white at `quality` 1…100 (85 when none),
// HEIC at `quality` (85 when none) with its alpha, PNG lossless with its alpha (quality
// unused). Empty when the encoder fails.
QByteArray encode(const QImage& image, StillImageFormat format, std::optional<int> quality = std::nullopt);
// How hard a PNG is compressed: Small as encode() does, Quick as PngCodec::encodeQuick does (a
// photo in a fraction of the time, the file about a tenth larger), for large pictures someone is
// waiting for.
enum class PngEffort { Small, Quick };
// The PNG file's bytes (lossless, with the alpha); empty when the encoder fails.
QByteArray encodePng(const QImage& image, PngEffort effort);
// Writes `bytes` as a new file at `path`. Throws ProcessingError::unableToWrite when the file
// cannot be written in full (unwritable or full folder); nothing is left at `path` then.
void writeBytes(const QString& path, const QByteArray& bytes);
// Like writeBytes, but a failure of the file system reaches the caller as FileSystemError
// with the system's own message (empty bytes still throw ProcessingError::unableToWrite).
void writeBytesReportingSystemError(const QString& path, const QByteArray& bytes);
// encode() then writeBytes(); an encoder failure throws ProcessingError::unableToWrite.
void write(const QImage& image, StillImageFormat format, std::optional<int> quality, const QString& path);
// Whether the format can be written on this system (HEIC needs an HEVC encoder).
bool canWrite(StillImageFormat format);
} // namespace ImageFileWriter
