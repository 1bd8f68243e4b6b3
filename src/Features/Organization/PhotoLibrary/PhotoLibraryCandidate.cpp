/*
 * Converts a candidate to and from JSON and compares candidates field by field. Writing leaves out
 * unset optional values and the default date source; reading accepts those gaps but rejects the
 * whole record on the first bad value, so a caller never gets a half-filled candidate. Both
 * directions share the key constants below.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryCandidate.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryJson.h"

#include <QJsonArray>

namespace {
// These strings are part of saved records: with a changed id, byteCount or duration key, older
// records would no longer be read.
const QString keyId = QStringLiteral("id");
const QString keyDate = QStringLiteral("creationDate");
const QString keyBytes = QStringLiteral("byteCount");
const QString keyFingerprint = QStringLiteral("fingerprint");
const QString keyKind = QStringLiteral("mediaKind");
const QString keyDuration = QStringLiteral("duration");
const QString keyDateSource = QStringLiteral("dateSource");
} // namespace

QJsonObject PhotoLibraryCandidate::toJson() const
{
    QJsonObject object;
    object.insert(keyId, id);
    PhotoLibraryJson::insertDate(object, keyDate, creationDate);
    object.insert(keyBytes, byteCount);
    if (fingerprint) {
        QJsonArray bytes;
        // The cast through unsigned char keeps bytes in 0 to 255. Where char is signed, 0xFF would
        // otherwise be written as -1, which fromJson refuses.
        for (char byte : *fingerprint)
            bytes.append(int(static_cast<unsigned char>(byte)));
        object.insert(keyFingerprint, bytes);
    }
    if (mediaKind)
        object.insert(keyKind, PhotoMediaKinds::rawValue(*mediaKind));
    object.insert(keyDuration, duration);
    if (dateSource != PhotoDateSource::metadata)
        object.insert(keyDateSource, PhotoDateSources::rawValue(dateSource));
    return object;
}

std::optional<PhotoLibraryCandidate> PhotoLibraryCandidate::fromJson(const QJsonValue& value)
{
    using namespace PhotoLibraryJson;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    PhotoLibraryCandidate candidate;
    const auto id = readString(object.value(keyId));
    const auto bytes = readInteger(object.value(keyBytes));
    const auto duration = readDouble(object.value(keyDuration));
    // toJson writes these three every time, even when they are 0, so a record without one of them
    // is not valid.
    if (!id || !bytes || !duration)
        return std::nullopt;
    candidate.id = *id;
    candidate.byteCount = *bytes;
    candidate.duration = *duration;
    if (!readOptional(object, keyDate, candidate.creationDate, readDate))
        return std::nullopt;
    if (!isAbsent(object, keyFingerprint)) {
        const QJsonValue raw = object.value(keyFingerprint);
        if (!raw.isArray())
            return std::nullopt;
        QByteArray fingerprint;
        for (const QJsonValue& element : raw.toArray()) {
            const auto byte = readInteger(element);
            // The range is checked before narrowing, since 256 would otherwise wrap silently to 0.
            if (!byte || *byte < 0 || *byte > 255)
                return std::nullopt;
            fingerprint.append(char(static_cast<unsigned char>(*byte)));
        }
        candidate.fingerprint = fingerprint;
    }
    if (!isAbsent(object, keyKind)) {
        const auto raw = readString(object.value(keyKind));
        // A value that is not a string and an unknown kind both end up as nullopt here, and the
        // next test rejects the record for either.
        candidate.mediaKind = raw ? PhotoMediaKinds::fromRawValue(*raw) : std::nullopt;
        if (!candidate.mediaKind)
            return std::nullopt;
    }
    // When the key is absent, dateSource keeps its default, metadata, which is the case toJson
    // leaves out.
    if (!isAbsent(object, keyDateSource)) {
        const auto raw = readString(object.value(keyDateSource));
        const auto source = raw ? PhotoDateSources::fromRawValue(*raw) : std::nullopt;
        if (!source)
            return std::nullopt;
        candidate.dateSource = *source;
    }
    return candidate;
}

bool PhotoLibraryCandidate::operator==(const PhotoLibraryCandidate& other) const
{
    // An unset fingerprint differs from an empty one, and durations are compared exactly, with no
    // tolerance.
    return id == other.id && creationDate == other.creationDate && byteCount == other.byteCount
           && fingerprint == other.fingerprint && mediaKind == other.mediaKind && duration == other.duration
           && dateSource == other.dateSource;
}
