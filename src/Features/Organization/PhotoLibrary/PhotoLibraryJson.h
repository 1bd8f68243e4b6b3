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

} // namespace PhotoLibraryJson
