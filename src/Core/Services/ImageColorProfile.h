#pragma once

#include <QColorSpace>
#include <QImage>
#include <QString>

#include <optional>

// The colour space a picture file declares for its pixels, and those pixels brought to sRGB, so
// every tool draws, measures and writes the colours the file shows (its outputs carry no profile:
// JPEG as the encoder writes it, and PNG like an untagged input). Safe on any thread.
namespace ImageColorProfile {
// The space the file's pixels are in when it is not sRGB: a JPEG's ICC profile (its APP2
// segments), a PNG's iCCP, or a PNG's gAMA (with cHRM) when they describe something other than
// the sRGB-like gamma of 1/2.2 that writers put there to mean sRGB. None for a file that declares
// nothing, declares sRGB, a profile Qt cannot use (a grey or CMYK one among them), or is no JPEG
// or PNG. Reads the header only, bounded, never mapped.
std::optional<QColorSpace> declaredColorSpace(const QString& path);
// `image` decoded from `path` made sRGB in place: converted from the space the file declares (for
// other formats, the space their reader attached) and left untagged. Grey pictures keep their
// values (a grey profile describes only their tone curve).
void convertToSRgb(QImage& image, const QString& path);
} // namespace ImageColorProfile
