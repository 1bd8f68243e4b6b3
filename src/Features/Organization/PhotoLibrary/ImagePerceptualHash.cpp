#include "Features/Organization/PhotoLibrary/ImagePerceptualHash.h"

#include <QImage>

#include <bit>
#include <limits>

namespace ImagePerceptualHash {

namespace {
constexpr int kColumns = 9;
constexpr int kRows = 8;
} // namespace

std::optional<Fingerprint> make(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    // The averaging resize ignores the aspect ratio on purpose: the hash compares shapes
    // of brightness, not proportions. Premultiplied pixels make transparent areas count as
    // black, as if drawn onto a cleared opaque gray canvas.
    const QImage small = image.scaled(kColumns, kRows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (small.width() != kColumns || small.height() != kRows)
        return std::nullopt;

    Fingerprint bytes;
    bytes.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        const auto* line = reinterpret_cast<const QRgb*>(small.constScanLine(r));
        int gray[kColumns];
        for (int c = 0; c < kColumns; ++c)
            gray[c] = qGray(line[c]);
        quint8 byte = 0;
        for (int j = 0; j < kColumns - 1; ++j) {
            if (gray[j + 1] < gray[j])
                byte |= quint8(1u << j);
        }
        bytes.append(byte);
    }
    return bytes;
}

qint64 hammingDistance(const Fingerprint& a, const Fingerprint& b)
{
    if (a.size() != b.size())
        return std::numeric_limits<qint64>::max();
    qint64 bits = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        bits += std::popcount(static_cast<unsigned>(a[i] ^ b[i]));
    return bits;
}

} // namespace ImagePerceptualHash
