#pragma once

#include <QString>

class QIODevice;

// A look over a PNG's chunk headers before any decoder sees the file. libpng as Debian builds it
// sets no ceiling on an ancillary chunk: a 57-byte file whose text chunk claims two gigabytes
// makes it allocate and wait for data that is not there, for tens of seconds. A PNG passes when
// every ancillary chunk fits in the bytes the file really holds and in libpng's own default
// ceiling for one chunk; critical chunks are left to the decoder, which bounds them itself.
// Anything that is no PNG passes untouched.
namespace PngChunkGuard {

// libpng's default ceiling for one ancillary chunk's data (PNG_USER_CHUNK_MALLOC_MAX).
constexpr qint64 maxAncillaryChunkBytes = 8'000'000;

// Whether the device's bytes (read from the start; the position is kept) may go to a decoder.
// A device that cannot seek passes.
bool isSound(QIODevice& device);
// The same for a file; a file that cannot be opened passes (the decoder reports it).
bool isSoundFile(const QString& path);

} // namespace PngChunkGuard
