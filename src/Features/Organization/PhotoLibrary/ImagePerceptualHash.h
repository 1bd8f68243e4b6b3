#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

class QImage;

// Difference hash of a photo: 8 bytes, byte r for row r (top row first) of a 9 x 8 gray
// rendering, bit j (least significant first) set when column j + 1 is strictly darker
// than column j.
namespace ImagePerceptualHash {

using Fingerprint = QByteArray;

// Absent for an image without pixels.
std::optional<Fingerprint> make(const QImage& image);

// Differing bits; fingerprints of different lengths are never close, so they get the
// largest distance there is.
qint64 hammingDistance(const Fingerprint& a, const Fingerprint& b);

} // namespace ImagePerceptualHash
