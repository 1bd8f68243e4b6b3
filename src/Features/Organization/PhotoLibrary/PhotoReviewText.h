#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Texts the photo review lists share, in the language chosen in the program.
namespace PhotoReviewText {
// The date in the locale's abbreviated style ("Dec 16, 2026"), optionally with the short time;
// "日期未知" (looked up) without a date.
QString date(const std::optional<QDateTime>& date, bool withTime);
// Seconds with exactly one fraction digit ("3.0").
QString seconds(double duration);
// The second line of a video: its length, and its size when it was measured.
QString videoDetail(double duration, qint64 byteCount);
// "4032 × 3024 · 12.2 MP": pixel size and megapixels with one fraction digit.
QString pixelSizeWithMegapixels(qint64 width, qint64 height);
} // namespace PhotoReviewText
