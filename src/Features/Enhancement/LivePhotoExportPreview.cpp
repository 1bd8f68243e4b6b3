/*
 * Estimates how many bytes a Live Photo would take as a movie, a GIF or a single frame, using
 * arithmetic alone.
 */
#include "Features/Enhancement/LivePhotoExportPreview.h"

#include <algorithm>
#include <cmath>

namespace {

// x truncated toward zero, at least 1; 1 for a value that is not finite or does not fit.
qint64 atLeastOne(double x)
{
    // The check comes first because casting a double that qint64 cannot hold is undefined.
    if (!std::isfinite(x) || x >= 9.2e18)
        return 1;
    return std::max<qint64>(1, qint64(x));
}

} // namespace

qint64 LivePhotoExportPreview::estimatedBytes(LivePhotoExportFormat format) const
{
    const double w = dimensions.width();
    const double h = dimensions.height();
    switch (format) {
    case LivePhotoExportFormat::video:
        return videoBytes;
    case LivePhotoExportFormat::gif: {
        const double longer = w <= h ? h : w;
        const double scale = longer <= 1 ? 1.0 : std::min(640.0 / longer, 1.0);
        // For 1920 by 1080 and 3 seconds, scale is 1/3: 640 × 360 pixels × 24 frames × 0.12 is
        // about 663,552 bytes.
        return atLeastOne(h * (w * scale) * scale * duration * 8 * 0.12);
    }
    case LivePhotoExportFormat::frame: {
        const double f = w * h * 0.28;
        const qint64 frameBytes = std::isfinite(f) && f < 9.2e18 ? qint64(f) : stillBytes;
        return std::max<qint64>(1, std::min(stillBytes, frameBytes));
    }
    }
    return 1;
}
