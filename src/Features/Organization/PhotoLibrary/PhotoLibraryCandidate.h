#pragma once

#include "Platform/PhotoLibrary/PhotoMediaKind.h"
#include "Platform/PhotoLibrary/PhotoDateSource.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One library photo as the similar-photo and screenshot tools see it. A plain value, also
// persisted inside saved scan results, so its JSON form is fixed.
struct PhotoLibraryCandidate {
    QString id; // the asset's local identifier
    std::optional<QDateTime> creationDate;
    qint64 byteCount = 0;                  // 0 when not measured
    std::optional<QByteArray> fingerprint; // the 8-byte difference hash
    std::optional<PhotoMediaKind> mediaKind;
    double duration = 0; // seconds; 0 for photos
    // Where creationDate came from; stored under "dateSource" only when it is not the
    // metadata, so records written before the key existed read as they always did.
    PhotoDateSource dateSource = PhotoDateSource::metadata;

    QJsonObject toJson() const;
    // Nothing when a required key is missing or any value has the wrong form.
    static std::optional<PhotoLibraryCandidate> fromJson(const QJsonValue& value);

    bool operator==(const PhotoLibraryCandidate& other) const;
};
