#pragma once

#include <QString>

#include <optional>

// Facts about audio and video files, read with FFmpeg.
namespace MediaInfo {
// The duration in seconds; none when the file cannot be opened or has no finite duration.
std::optional<double> durationSeconds(const QString& path);
} // namespace MediaInfo
