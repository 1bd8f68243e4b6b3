/*
 * Turns one scene scan hit into a JSON object and back. Both directions use the same key
 * constants, and reading is all or nothing: a record is either rebuilt whole or refused.
 */
#include "Features/Organization/PhotoLibrary/AlbumSceneAsset.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryJson.h"

namespace {
// These strings are the stored format. Changing one that fromJson requires makes it refuse every
// record saved under the former key.
const QString sceneKeyId = QStringLiteral("id");
const QString sceneKeyDate = QStringLiteral("creationDate");
const QString sceneKeyKind = QStringLiteral("mediaKind");
const QString sceneKeyDuration = QStringLiteral("duration");
const QString sceneKeyBytes = QStringLiteral("byteCount");
const QString sceneKeyScreenRecording = QStringLiteral("isScreenRecording");
const QString sceneKeyScreenshot = QStringLiteral("isScreenshot");
const QString sceneKeySelfPortrait = QStringLiteral("isSelfPortrait");
const QString sceneKeyQRCode = QStringLiteral("hasQRCode");
const QString sceneKeyDocumentText = QStringLiteral("hasDocumentText");
} // namespace

QJsonObject AlbumSceneAsset::toJson() const
{
    QJsonObject object;
    object.insert(sceneKeyId, id);
    PhotoLibraryJson::insertDate(object, sceneKeyDate, creationDate);
    object.insert(sceneKeyKind, PhotoMediaKinds::rawValue(mediaKind));
    object.insert(sceneKeyDuration, duration);
    object.insert(sceneKeyBytes, byteCount);
    object.insert(sceneKeyScreenRecording, isScreenRecording);
    object.insert(sceneKeyScreenshot, isScreenshot);
    object.insert(sceneKeySelfPortrait, isSelfPortrait);
    object.insert(sceneKeyQRCode, hasQRCode);
    object.insert(sceneKeyDocumentText, hasDocumentText);
    return object;
}

// Each field is first read into its own optional and all are checked together afterwards, so a
// required field that is missing or unreadable yields nullopt and not a default such as 0 or
// false.
std::optional<AlbumSceneAsset> AlbumSceneAsset::fromJson(const QJsonValue& value)
{
    using namespace PhotoLibraryJson;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = readString(object.value(sceneKeyId));
    const auto kindText = readString(object.value(sceneKeyKind));
    // A missing kind and a text that matches no known kind both end as an empty optional, so the
    // check below covers the two cases.
    const auto kind = kindText ? PhotoMediaKinds::fromRawValue(*kindText) : std::nullopt;
    const auto duration = readDouble(object.value(sceneKeyDuration));
    const auto bytes = readInteger(object.value(sceneKeyBytes));
    const auto screenRecording = readBool(object.value(sceneKeyScreenRecording));
    const auto screenshot = readBool(object.value(sceneKeyScreenshot));
    const auto selfPortrait = readBool(object.value(sceneKeySelfPortrait));
    const auto qrCode = readBool(object.value(sceneKeyQRCode));
    const auto documentText = readBool(object.value(sceneKeyDocumentText));
    if (!id || !kind || !duration || !bytes || !screenRecording || !screenshot || !selfPortrait || !qrCode
        || !documentText)
        return std::nullopt;
    // The values are matched to the struct's fields by position. Five neighbouring fields are
    // bool, so reordering them in the header without changing this list would still compile and
    // silently swap flags.
    AlbumSceneAsset asset{*id,         std::nullopt,  *kind,   *duration,    *bytes, *screenRecording,
                          *screenshot, *selfPortrait, *qrCode, *documentText};
    // The date is filled in last because it alone may be absent. A false result here still refuses
    // the whole record.
    if (!readOptional(object, sceneKeyDate, asset.creationDate, readDate))
        return std::nullopt;
    return asset;
}
