/*
 * Maps a media kind to its fixed Chinese text and back; reading needs an exact match, so other
 * text, even empty, gives nothing.
 */
#include "Features/Organization/PhotoLibrary/PhotoMediaKind.h"

namespace PhotoMediaKinds {

QString rawValue(PhotoMediaKind kind)
{
    return kind == PhotoMediaKind::video ? QStringLiteral("视频") : QStringLiteral("照片");
}

std::optional<PhotoMediaKind> fromRawValue(const QString& raw)
{
    if (raw == QStringLiteral("照片"))
        return PhotoMediaKind::photo;
    if (raw == QStringLiteral("视频"))
        return PhotoMediaKind::video;
    return std::nullopt;
}

} // namespace PhotoMediaKinds
