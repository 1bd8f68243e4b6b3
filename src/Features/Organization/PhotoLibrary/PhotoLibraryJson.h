#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Reading and writing the value forms shared by every persisted photo record. Stored scan
// data must stay readable by earlier and later builds, so the rules are strict and in one place:
// dates are seconds since 2001-01-01 UTC, integers must be integral numbers, and an optional
// key that is missing or null reads as absent.
namespace PhotoLibraryJson {

QJsonValue dateValue(const QDateTime& date);
std::optional<QDateTime> readDate(const QJsonValue& value);

// Whole numbers only; 40.5 or "40" does not read as an integer.
std::optional<qint64> readInteger(const QJsonValue& value);
std::optional<double> readDouble(const QJsonValue& value);
std::optional<QString> readString(const QJsonValue& value);
std::optional<bool> readBool(const QJsonValue& value);

// True when the key is missing or null: the stored form of an absent optional.
bool isAbsent(const QJsonObject& object, const QString& key);

// An optional date, written only when there is one.
void insertDate(QJsonObject& object, const QString& key, const std::optional<QDateTime>& date);

// Reads an optional value with `read` into `field`, which stays empty when the key is absent.
// False when the key holds something `read` does not take: the record is not readable then.
template <typename T, typename Read>
bool readOptional(const QJsonObject& object, const QString& key, std::optional<T>& field, Read read)
{
    if (isAbsent(object, key))
        return true;
    field = read(object.value(key));
    return field.has_value();
}

} // namespace PhotoLibraryJson
