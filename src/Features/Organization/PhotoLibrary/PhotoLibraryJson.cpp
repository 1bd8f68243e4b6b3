/*
 * Converts dates, numbers, strings and flags to and from JSON values, refusing a value of the
 * wrong JSON type instead of coercing it. The readers answer nullopt on a mismatch, so a caller
 * can tell a bad value from a real zero, false or empty string.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryJson.h"

#include <cmath>

namespace PhotoLibraryJson {

namespace {
// 2001-01-01 00:00:00 UTC in milliseconds since the Unix epoch.
constexpr qint64 referenceMSecs = 978307200000LL;
// Past 2^53 a double no longer holds every integer, so larger numbers cannot be trusted.
constexpr double largestExactInteger = 9007199254740992.0;
} // namespace

QJsonValue dateValue(const QDateTime& date)
{
    // Milliseconds survive as the fraction: 978307201500 gives 1.5, and dates before 2001 come out
    // negative.
    return double(date.toMSecsSinceEpoch() - referenceMSecs) / 1000.0;
}

std::optional<QDateTime> readDate(const QJsonValue& value)
{
    const std::optional<double> seconds = readDouble(value);
    // The bound keeps the product below at 1e17 milliseconds or less, well inside qint64, so the
    // rounding cannot overflow.
    if (!seconds || std::abs(*seconds) > 1e14)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(std::llround(*seconds * 1000.0) + referenceMSecs, Qt::UTC);
}

std::optional<qint64> readInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 40.5 truncates to 40 and is refused; the range test also keeps the cast to qint64 exact.
    if (std::trunc(number) != number || std::abs(number) > largestExactInteger)
        return std::nullopt;
    return qint64(number);
}

std::optional<double> readDouble(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<QString> readString(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> readBool(const QJsonValue& value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

bool isAbsent(const QJsonObject& object, const QString& key)
{
    const auto it = object.constFind(key);
    return it == object.constEnd() || it->isNull();
}

void insertDate(QJsonObject& object, const QString& key, const std::optional<QDateTime>& date)
{
    if (date)
        object.insert(key, dateValue(*date));
}

} // namespace PhotoLibraryJson
