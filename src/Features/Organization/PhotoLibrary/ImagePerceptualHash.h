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

// Below this detail a picture has too little to fingerprint. Its bits then hang on differences
// of a gray level or less, which recompression flips, and are nearly all zeros, so the
// fingerprint lies within a few bits of every other near-featureless picture: a white page
// with two lines of text lands 4 bits from an empty screenshot. Measured on the 72-pixel
// thumbnails the library analyses: empty screenshots 0, pages with two lines of text 0.23 to
// 0.44, a screenshot showing only its status bar 1.1 to 1.2, a page with ten lines 1.8, and
// photographs (the 91 sample pictures of OpenCV's documentation) 11 and more.
inline constexpr double minimumDetail = 1.0;

// Absent for an image without pixels.
std::optional<Fingerprint> make(const QImage& image);

// How much the fingerprint has to stand on: the mean absolute difference, in gray levels of
// 255, between the neighbouring pixels of the rendering that the hash compares. Absent for an
// image without pixels.
std::optional<double> detail(const QImage& image);

// The fingerprint of a picture with at least minimumDetail; absent for an image without pixels
// and for a near-featureless one, which near-duplicate grouping must leave out.
std::optional<Fingerprint> makeDistinctive(const QImage& image);

// Differing bits; fingerprints of different lengths are never close, so they get the
// largest distance there is.
qint64 hammingDistance(const Fingerprint& a, const Fingerprint& b);

} // namespace ImagePerceptualHash
