#include "Features/Enhancement/Annotation/AnnotationPicture.h"

#include "Core/Services/ImageMosaic.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <map>
#include <tuple>

namespace {

// Opaque 32-bit pixels: what decoded photos already are, what QPainter draws on fastest, and
// the same bytes as premultiplied ARGB with full alpha.
constexpr QImage::Format kPictureFormat = QImage::Format_RGB32;
// Grids made for the screen are dropped together once there are this many.
constexpr std::size_t kMaximumCachedGrids = 256;
// Strength of the lens shadow.
constexpr double kShadowOpacity = 0.35;
// Pixels a block side must cover in a copy for its average to stand for the full picture's.
constexpr double kMosaicPixelsPerBlock = 4;

using PictureRectKey = std::tuple<double, double, double, double>;

PictureRectKey pictureRectKey(const QRectF& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// Composes premultiplied pixels over white where they lie: the picture becomes opaque, as the
// JPEG it ends in, and the screen shows what the export will hold.
void flattenOnWhite(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int rest = 255 - qAlpha(p);
            if (rest != 0)
                line[x] = qRgba(qRed(p) + rest, qGreen(p) + rest, qBlue(p) + rest, 255);
        }
    }
}

cv::Mat pictureMat(QImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
}

} // namespace

struct AnnotationPicture::Data {
    QSize size;
    QImage full;
    QList<Level> reduced; // halved copies, largest first
    // Grids by area, grid size and the copy they came from (-1: kept for an export).
    std::map<std::tuple<PictureRectKey, int, int, int>, QImage> grids;
    std::map<PictureRectKey, Patch> patches;
    std::map<std::pair<qint64, qint64>, QImage> shadows;
};

AnnotationPicture::AnnotationPicture(QImage upright) : d(std::make_shared<Data>())
{
    if (upright.hasAlphaChannel()) {
        upright.convertTo(QImage::Format_ARGB32_Premultiplied);
        flattenOnWhite(upright);
        // Every alpha is full now: the same bytes read as opaque pixels.
        upright.reinterpretAsFormat(kPictureFormat);
    } else if (upright.format() != kPictureFormat) {
        upright.convertTo(kPictureFormat);
    }
    d->size = upright.size();
    d->full = std::move(upright);
}

bool AnnotationPicture::isNull() const
{
    return !d || d->size.isEmpty();
}

QSize AnnotationPicture::size() const
{
    return d ? d->size : QSize();
}

const QImage& AnnotationPicture::image() const
{
    static const QImage none;
    return d ? d->full : none;
}

void AnnotationPicture::buildReducedCopies(int minimumLongSide)
{
    if (!d || d->full.isNull())
        return;
    d->reduced.clear();
    QImage previous = d->full;
    while (std::max(previous.width(), previous.height()) / 2 >= minimumLongSide) {
        QImage half(std::max(1, previous.width() / 2), std::max(1, previous.height() / 2), kPictureFormat);
        if (half.isNull())
            break;
        cv::Mat to = pictureMat(half);
        cv::resize(pictureMat(previous), to, to.size(), 0, 0, cv::INTER_AREA);
        d->reduced.append({half, double(half.width()) / double(d->size.width())});
        previous = half;
    }
}

AnnotationPicture::Level AnnotationPicture::levelFor(double pixelsPerUnit) const
{
    if (!d)
        return {};
    for (auto it = d->reduced.crbegin(); it != d->reduced.crend(); ++it)
        if (it->scale >= pixelsPerUnit)
            return *it;
    if (!d->full.isNull())
        return {d->full, 1};
    return d->reduced.isEmpty() ? Level{} : d->reduced.first();
}

QImage AnnotationPicture::mosaicGrid(const QRectF& area, const QSize& gridSize, double block) const
{
    if (!d || area.isEmpty() || gridSize.isEmpty())
        return {};
    const PictureRectKey rect = pictureRectKey(area);
    const auto kept = d->grids.find({rect, gridSize.width(), gridSize.height(), -1});
    if (kept != d->grids.end())
        return kept->second;
    // The smallest copy whose blocks still cover a few pixels each; the averages hardly differ.
    int index = -1;
    Level level{d->full, 1};
    for (int i = int(d->reduced.size()) - 1; i >= 0; --i)
        if (block * d->reduced[i].scale >= kMosaicPixelsPerBlock) {
            index = i;
            level = d->reduced[i];
            break;
        }
    if (level.image.isNull()) {
        if (d->reduced.isEmpty())
            return {};
        index = 0;
        level = d->reduced.first();
    }
    const auto key = std::make_tuple(rect, gridSize.width(), gridSize.height(), index);
    const auto made = d->grids.find(key);
    if (made != d->grids.end())
        return made->second;
    const QRectF part(area.x() * level.scale, area.y() * level.scale, area.width() * level.scale,
                      area.height() * level.scale);
    const QImage grid = ImageMosaic::grid(level.image, part, gridSize);
    if (d->grids.size() >= kMaximumCachedGrids)
        d->grids.clear();
    d->grids.emplace(key, grid);
    return grid;
}

AnnotationPicture::Patch AnnotationPicture::lensSource(const QRectF& area, double pixelsPerUnit) const
{
    if (!d)
        return {};
    const auto kept = d->patches.find(pictureRectKey(area));
    if (kept != d->patches.end())
        return kept->second;
    const Level level = levelFor(pixelsPerUnit);
    return {level.image, QRectF(QPointF(0, 0), QSizeF(d->size))};
}

QImage AnnotationPicture::shadowMask(double radius, double sigma) const
{
    if (!d || !(radius > 0) || !(sigma >= 0) || !std::isfinite(radius) || !std::isfinite(sigma))
        return {};
    const std::pair<qint64, qint64> key{std::llround(radius * 4), std::llround(sigma * 4)};
    const auto found = d->shadows.find(key);
    if (found != d->shadows.end())
        return found->second;
    // The disc with room for the blur's tails on every side.
    const int side = int(std::ceil(2 * (radius + 3 * sigma))) + 2;
    cv::Mat disc = cv::Mat::zeros(side, side, CV_8UC1);
    const double centre = side / 2.0;
    constexpr int shift = 4;
    cv::circle(disc, cv::Point(int(std::lround(centre * (1 << shift))), int(std::lround(centre * (1 << shift)))),
               int(std::lround(radius * (1 << shift))), cv::Scalar(255), cv::FILLED, cv::LINE_AA, shift);
    if (sigma > 0)
        cv::GaussianBlur(disc, disc, cv::Size(0, 0), sigma);
    QImage mask(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        const uchar* from = disc.ptr<uchar>(y);
        auto* to = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < side; ++x)
            to[x] = qRgba(0, 0, 0, int(std::lround(from[x] * kShadowOpacity)));
    }
    d->shadows.emplace(key, mask);
    return mask;
}

void AnnotationPicture::keep(const QList<MosaicNeed>& mosaics, const QList<QRectF>& lensAreas)
{
    if (!d || d->full.isNull())
        return;
    for (const MosaicNeed& need : mosaics)
        d->grids[{pictureRectKey(need.area), need.gridSize.width(), need.gridSize.height(), -1}] =
            ImageMosaic::grid(d->full, need.area, need.gridSize);
    for (const QRectF& area : lensAreas) {
        // Two pixels more on each side for the smoothing of the enlarged pixels.
        const QRect pixels = area.adjusted(-2, -2, 2, 2).toAlignedRect().intersected(d->full.rect());
        d->patches[pictureRectKey(area)] = pixels.isEmpty() ? Patch{} : Patch{d->full.copy(pixels), QRectF(pixels)};
    }
    d->full = QImage();
    d->reduced.clear();
}
