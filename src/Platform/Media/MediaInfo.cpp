#include "Platform/Media/MediaInfo.h"

#include "Platform/Media/MediaProbe.h"

#include <cmath>

namespace MediaInfo {

std::optional<double> durationSeconds(const QString& path)
{
    // Only sound and pictures count, opened the guarded way: a subtitle file or a playlist
    // that some demuxer would take is no media file here.
    const std::optional<MediaProbe> probe = MediaProbe::read(path);
    if (!probe || !std::isfinite(probe->durationSeconds) || probe->durationSeconds < 0)
        return std::nullopt;
    return probe->durationSeconds;
}

} // namespace MediaInfo
