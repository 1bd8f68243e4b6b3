#include "Features/Organization/PhotoLibrary/PhotoSharpness.h"

#include "Core/Services/ImageFileWriter.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kDirections = 4;
// Neighbour offsets (dx, dy) and their lengths: across, down, and the two diagonals.
constexpr std::array<int, kDirections> kDx{1, 0, 1, 1};
constexpr std::array<int, kDirections> kDy{0, 1, 1, -1};
const std::array<double, kDirections> kStep{1.0, 1.0, std::sqrt(2.0), std::sqrt(2.0)};

// A tile's texture runs a way when its steps that way are at least this share of its steepest.
constexpr double kDirectionShare = 0.6;
// Steps below this many gray levels a pixel are noise, not texture.
constexpr double kSmallestStep = 3;
// The share of the sharpest tiles a direction is judged by.
constexpr double kSharpestShare = 0.03;
// A direction with fewer textured tiles says nothing.
constexpr int kFewestTiles = 3;

// The value below which `share` of the counted values lie (nearest rank), from a histogram.
int percentile(const std::array<int, 256>& histogram, int count, double share)
{
    const int rank = std::clamp(int(std::ceil(share * count)), 1, count);
    int seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[v];
        if (seen >= rank)
            return v;
    }
    return 255;
}

} // namespace

QImage PhotoSharpness::rendering(const QImage& image)
{
    if (image.isNull())
        return {};
    QImage gray = ImageFileWriter::flattenedOnWhite(image);
    if (std::max(gray.width(), gray.height()) > renderingSide)
        gray = gray.scaled(renderingSide, renderingSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return gray.convertToFormat(QImage::Format_Grayscale8);
}

PhotoSharpness PhotoSharpness::measure(const QImage& image)
{
    const QImage gray = rendering(image);
    if (gray.isNull())
        return {};
    std::array<QList<double>, kDirections> ratios;
    // Tiles keep one pixel clear of every edge, so every neighbour exists.
    for (int top = 1; top + tileSide + 1 <= gray.height(); top += tileSide) {
        for (int left = 1; left + tileSide + 1 <= gray.width(); left += tileSide) {
            std::array<int, 256> levels{};
            std::array<std::array<int, 256>, kDirections> steps{};
            for (int y = top; y < top + tileSide; ++y) {
                const uchar* row = gray.constScanLine(y);
                const std::array<const uchar*, kDirections> next{row, gray.constScanLine(y + 1),
                                                                 gray.constScanLine(y + 1), gray.constScanLine(y - 1)};
                for (int x = left; x < left + tileSide; ++x) {
                    const int value = row[x];
                    ++levels[value];
                    for (int k = 0; k < kDirections; ++k)
                        ++steps[k][std::abs(int(next[k][x + kDx[k]]) - value)];
                }
            }
            constexpr int pixels = tileSide * tileSide;
            const int span = percentile(levels, pixels, 0.95) - percentile(levels, pixels, 0.05);
            if (span < flatSpan)
                continue;
            std::array<double, kDirections> steepest{};
            double steepestAny = 0;
            for (int k = 0; k < kDirections; ++k) {
                steepest[k] = percentile(steps[k], pixels, 0.99) / kStep[k];
                steepestAny = std::max(steepestAny, steepest[k]);
            }
            for (int k = 0; k < kDirections; ++k)
                if (steepest[k] >= kSmallestStep && steepest[k] >= kDirectionShare * steepestAny)
                    ratios[k].append(steepest[k] / span);
        }
    }
    PhotoSharpness result;
    double weakest = 1;
    for (QList<double>& values : ratios) {
        if (values.size() < kFewestTiles)
            continue;
        // The value that the sharpest few per cent of the tiles reach.
        const qsizetype rank = std::clamp<qsizetype>(
            qsizetype(std::floor((1 - kSharpestShare) * (values.size() - 1) + 0.5)), 0, values.size() - 1);
        std::nth_element(values.begin(), values.begin() + rank, values.end());
        weakest = std::min(weakest, values[rank]);
        result.judged = true;
    }
    if (result.judged)
        result.value = std::clamp(weakest, 0.0, 1.0);
    return result;
}
