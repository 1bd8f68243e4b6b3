#pragma once

#include "Platform/PhotoLibrary/PhotoMediaKind.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One hit of the scene cleanup scan. The three album flags say where the asset was found,
// not what its pixels show. Persisted inside saved scan results.
struct AlbumSceneAsset {
    QString id;
    std::optional<QDateTime> creationDate;
    PhotoMediaKind mediaKind = PhotoMediaKind::photo;
    double duration = 0;
    qint64 byteCount = 0; // measured for videos only
    bool isScreenRecording = false;
    bool isScreenshot = false;
    bool isSelfPortrait = false;
    bool hasQRCode = false;
    bool hasDocumentText = false;

    QJsonObject toJson() const;
    // Every key but the creation date is required.
    static std::optional<AlbumSceneAsset> fromJson(const QJsonValue& value);

    bool operator==(const AlbumSceneAsset& other) const = default;
};
