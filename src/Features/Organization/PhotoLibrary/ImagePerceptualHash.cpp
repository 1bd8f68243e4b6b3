#include "Features/Organization/PhotoLibrary/ImagePerceptualHash.h"

#include "Features/Organization/PhotoLibrary/PhotoGrayRaster.h"

#include <bit>
#include <limits>

namespace ImagePerceptualHash {

namespace {
constexpr int kColumns = 9;
constexpr int kRows = 8;
} // namespace

std::optional<Fingerprint> make(const QImage& image)
{
    // The raster ignores the aspect ratio on purpose: the hash compares shapes of brightness,
    // not proportions.
    const std::optional<PhotoGrayRaster> raster = PhotoGrayRaster::render(image, kColumns, kRows);
    if (!raster)
        return std::nullopt;

    Fingerprint bytes;
    bytes.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        quint8 byte = 0;
        for (int j = 0; j < kColumns - 1; ++j) {
            if (raster->at(j + 1, r) < raster->at(j, r))
                byte |= quint8(1u << j);
        }
        bytes.append(char(byte));
    }
    return bytes;
}

qint64 hammingDistance(const Fingerprint& a, const Fingerprint& b)
{
    if (a.size() != b.size())
        return std::numeric_limits<qint64>::max();
    qint64 bits = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        bits += std::popcount(static_cast<unsigned>(static_cast<quint8>(a[i]) ^ static_cast<quint8>(b[i])));
    return bits;
}

} // namespace ImagePerceptualHash
