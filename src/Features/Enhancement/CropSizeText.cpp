/*
 * Turns typed texts and computed doubles into numbers, or into none when they do not qualify. For
 * texts a pattern settles the form first, then Qt's conversion settles the range.
 */
#include "Features/Enhancement/CropSizeText.h"

#include <QRegularExpression>

#include <cmath>

namespace CropSizeText {
namespace {
std::optional<qint64> wholeNumberWithin64Bits(double value)
{
    // 2^63 is exact in a double; everything strictly inside converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    // The limits differ: 2^63 is one above the largest qint64, while -2^63 is itself a valid
    // value.
    if (!std::isfinite(value) || value >= limit || value < -limit)
        return std::nullopt;
    return qint64(value);
}
} // namespace

std::optional<qint64> integer(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Digits alone are not enough: "9223372036854775808" matches the pattern but overflows, so ok
    // is false.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> decimal(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?\\z"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> rounded(double value)
{
    return wholeNumberWithin64Bits(std::round(value));
}

std::optional<qint64> truncated(double value)
{
    return wholeNumberWithin64Bits(std::trunc(value));
}
bool matchesRatio(const QString& width, const QString& height, const QSizeF& picture)
{
    const std::optional<double> w = decimal(width);
    const std::optional<double> h = decimal(height);
    if (!w || !h || !(*h > 0) || !(picture.height() > 0))
        return false;
    // For a 3000 x 2000 picture, "1000" and "667" differ by about 0.001 and match; "1000" and
    // "650" differ by 0.038 and do not.
    return std::abs(*w / *h - picture.width() / picture.height()) < 0.02;
}
} // namespace CropSizeText
