#pragma once

#include <QString>

// The time texts of the video control bar.
namespace VideoPlaybackProgressHelper {
// "mm:ss" below an hour, "hh:mm:ss" from an hour on (hours not wrapped, at least two digits
// per field); seconds are rounded, halves away from zero. Negative, infinite and undefined
// times read "00:00".
QString formatTime(double seconds);
} // namespace VideoPlaybackProgressHelper
