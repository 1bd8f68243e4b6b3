/*
 * Shrinks a picture to a small gray raster and compares horizontal neighbours in it, once as bits
 * for the fingerprint and once as an average difference for the detail. Each public function that
 * takes an image renders it once and returns absent if that fails.
 */
#include "Features/Organization/PhotoLibrary/ImagePerceptualHash.h"

#include "Core/Services/PhotoGrayRaster.h"

#include <bit>
#include <cstdlib>
#include <limits>

namespace ImagePerceptualHash {

namespace {
// Nine columns give eight neighbouring pairs, which fill one byte per row.
constexpr int kColumns = 9;
constexpr int kRows = 8;

// The raster ignores the aspect ratio on purpose: the hash compares shapes of brightness,
// not proportions.
std::optional<PhotoGrayRaster> render(const QImage& image)
{
    return PhotoGrayRaster::render(image, kColumns, kRows);
}

Fingerprint fingerprintOf(const PhotoGrayRaster& raster)
{
    Fingerprint bytes;
    bytes.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        quint8 byte = 0;
        for (int j = 0; j < kColumns - 1; ++j) {
            // Equal neighbours leave the bit clear: a row of 10, 20, 15 and then only 15s sets bit
            // 1 alone, giving the byte 2.
            if (raster.at(j + 1, r) < raster.at(j, r))
                byte |= quint8(1u << j);
        }
        bytes.append(char(byte));
    }
    return bytes;
}

double detailOf(const PhotoGrayRaster& raster)
{
    int sum = 0;
    for (int r = 0; r < kRows; ++r) {
        for (int j = 0; j < kColumns - 1; ++j)
            sum += std::abs(int(raster.at(j + 1, r)) - int(raster.at(j, r)));
    }
    return double(sum) / double(kRows * (kColumns - 1));
}
} // namespace

std::optional<Fingerprint> make(const QImage& image)
{
    const std::optional<PhotoGrayRaster> raster = render(image);
    if (!raster)
        return std::nullopt;
    return fingerprintOf(*raster);
}

std::optional<double> detail(const QImage& image)
{
    const std::optional<PhotoGrayRaster> raster = render(image);
    if (!raster)
        return std::nullopt;
    return detailOf(*raster);
}

std::optional<Fingerprint> makeDistinctive(const QImage& image)
{
    const std::optional<PhotoGrayRaster> raster = render(image);
    // A detail of exactly minimumDetail passes, such as differences summing to 64 over the 64
    // pairs.
    if (!raster || detailOf(*raster) < minimumDetail)
        return std::nullopt;
    return fingerprintOf(*raster);
}

qint64 hammingDistance(const Fingerprint& a, const Fingerprint& b)
{
    if (a.size() != b.size())
        return std::numeric_limits<qint64>::max();
    qint64 bits = 0;
    // The casts to quint8 prevent sign extension where char is signed: 0x80 against 0 would
    // otherwise count 25 bits instead of 1.
    for (qsizetype i = 0; i < a.size(); ++i)
        bits += std::popcount(static_cast<unsigned>(static_cast<quint8>(a[i]) ^ static_cast<quint8>(b[i])));
    return bits;
}

} // namespace ImagePerceptualHash
