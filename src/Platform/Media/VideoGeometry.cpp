/*
 * Works out picture sizes by pure arithmetic: one path scales up or down to cover a crop area, the
 * other only shrinks to fit a box and rounds to even sides.
 */
#include "Platform/Media/VideoGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

int evenAtLeastTwo(double side)
{
    // The tiny addition keeps a product such as 719.9999999999 from dropping to 718; 607.5 still
    // becomes 606.
    const auto whole = qint64(std::floor(side + 1e-9));
    return int(std::max<qint64>(2, whole - (whole % 2)));
}

} // namespace

namespace VideoGeometry {

std::optional<CropPlan> crop(const QSize& upright, double ratio)
{
    if (upright.width() <= 0 || upright.height() <= 0 || !std::isfinite(ratio) || ratio <= 0)
        return std::nullopt;
    const double width = upright.width(), height = upright.height();
    const int renderWidth = std::clamp(upright.width(), 1, 1080);
    const long renderHeight = std::lround(renderWidth / ratio);
    if (renderHeight < 1 || renderHeight > 100000)
        return std::nullopt;
    CropPlan plan;
    plan.render = QSize(renderWidth, int(renderHeight));
    // The larger factor covers both sides: 1920 x 1080 at ratio 9:16 renders 1080 x 1920, so the
    // scale is 1.778 (not 0.5625) and the scaled picture 3414 x 1920.
    plan.scale = std::max(renderWidth / width, double(renderHeight) / height);
    // Rounded up so that the scaled picture always covers the render area.
    plan.scaled = QSize(std::max(renderWidth, int(std::ceil(width * plan.scale - 1e-6))),
                        std::max(int(renderHeight), int(std::ceil(height * plan.scale - 1e-6))));
    return plan;
}

QSize fitInBox(const QSize& picture, const QSize& box)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return {};
    double scale = 1;
    if (box.width() > 0 && box.height() > 0) {
        const bool portrait = picture.height() > picture.width();
        // A square picture counts as landscape. For 1080 x 1920, a 1280 x 720 box becomes 720 x
        // 1280.
        const QSize turned = portrait == (box.height() > box.width()) ? box : box.transposed();
        scale = std::min({1.0, double(turned.width()) / picture.width(), double(turned.height()) / picture.height()});
    }
    return QSize(evenAtLeastTwo(picture.width() * scale), evenAtLeastTwo(picture.height() * scale));
}

} // namespace VideoGeometry
