#pragma once

#include <QSizeF>
#include <QString>

#include <optional>

// How the crop tool reads its typed output sizes.
namespace CropSizeText {
// An optional sign followed by ASCII digits only, within 64 bits ("+0100" is 100); anything
// else (spaces, fractions, exponents, full-width digits) gives none.
std::optional<qint64> integer(const QString& text);
// A decimal number (fraction and exponent allowed, ASCII only, no spaces) that is finite;
// "inf", "nan" and values beyond a double give none.
std::optional<double> decimal(const QString& text);
// `value` rounded half away from zero (or cut toward zero) when that whole number fits a
// signed 64-bit integer; none for values that do not, or are not finite.
std::optional<qint64> rounded(double value);
std::optional<qint64> truncated(double value);
// Whether the typed sizes stand for the picture's own ratio, within 0.02.
bool matchesRatio(const QString& width, const QString& height, const QSizeF& picture);
} // namespace CropSizeText
