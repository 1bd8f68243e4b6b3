#include "Features/Organization/PhotoLibrary/VideoPlaybackProgressHelper.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace VideoPlaybackProgressHelper {

QString formatTime(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return QStringLiteral("00:00");
    // Beyond what a signed 64-bit count holds llround has no defined result; no video is that long.
    constexpr double kLargest = 9.2e18;
    const qint64 s = seconds >= kLargest ? std::numeric_limits<qint64>::max() : std::llround(seconds);
    const qint64 minutes = (s % 3600) / 60;
    const qint64 rest = s % 60;
    if (s < 3600)
        return QString::asprintf("%02lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(rest));
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(s / 3600), static_cast<long long>(minutes),
                             static_cast<long long>(rest));
}

} // namespace VideoPlaybackProgressHelper
