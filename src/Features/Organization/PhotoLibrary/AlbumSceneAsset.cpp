#include "Features/Organization/PhotoLibrary/AlbumSceneAsset.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryJson.h"

namespace {
const QString keyId = QStringLiteral("id");
const QString keyDate = QStringLiteral("creationDate");
const QString keyKind = QStringLiteral("mediaKind");
const QString keyDuration = QStringLiteral("duration");
const QString keyBytes = QStringLiteral("byteCount");
const QString keyScreenRecording = QStringLiteral("isScreenRecording");
const QString keyScreenshot = QStringLiteral("isScreenshot");
const QString keySelfPortrait = QStringLiteral("isSelfPortrait");
const QString keyQRCode = QStringLiteral("hasQRCode");
const QString keyDocumentText = QStringLiteral("hasDocumentText");
} // namespace

QJsonObject AlbumSceneAsset::toJson() const
{
    QJsonObject object;
    object.insert(keyId, id);
    if (creationDate)
        object.insert(keyDate, PhotoLibraryJson::dateValue(*creationDate));
    object.insert(keyKind, PhotoMediaKinds::rawValue(mediaKind));
    object.insert(keyDuration, duration);
    object.insert(keyBytes, byteCount);
    object.insert(keyScreenRecording, isScreenRecording);
    object.insert(keyScreenshot, isScreenshot);
    object.insert(keySelfPortrait, isSelfPortrait);
    object.insert(keyQRCode, hasQRCode);
    object.insert(keyDocumentText, hasDocumentText);
    return object;
}

std::optional<AlbumSceneAsset> AlbumSceneAsset::fromJson(const QJsonValue& value)
{
    using namespace PhotoLibraryJson;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = readString(object.value(keyId));
    const auto kindText = readString(object.value(keyKind));
    const auto kind = kindText ? PhotoMediaKinds::fromRawValue(*kindText) : std::nullopt;
    const auto duration = readDouble(object.value(keyDuration));
    const auto bytes = readInteger(object.value(keyBytes));
    const auto screenRecording = readBool(object.value(keyScreenRecording));
    const auto screenshot = readBool(object.value(keyScreenshot));
    const auto selfPortrait = readBool(object.value(keySelfPortrait));
    const auto qrCode = readBool(object.value(keyQRCode));
    const auto documentText = readBool(object.value(keyDocumentText));
    if (!id || !kind || !duration || !bytes || !screenRecording || !screenshot || !selfPortrait || !qrCode
        || !documentText)
        return std::nullopt;
    AlbumSceneAsset asset { *id, std::nullopt, *kind, *duration, *bytes, *screenRecording, *screenshot,
        *selfPortrait, *qrCode, *documentText };
    if (!isAbsent(object, keyDate)) {
        asset.creationDate = readDate(object.value(keyDate));
        if (!asset.creationDate)
            return std::nullopt;
    }
    return asset;
}
