/*
 * Turns the two media kinds into their stored texts and back; both functions must keep the same
 * literals, or a saved value reads back as nullopt.
 */
#include "Platform/PhotoLibrary/PhotoMediaKind.h"

#include "Core/Localization/AppLocalization.h"

namespace PhotoMediaKinds {

QString rawValue(PhotoMediaKind kind)
{
    return kind == PhotoMediaKind::video ? L10N_VERBATIM("视频") : L10N_VERBATIM("照片");
}

std::optional<PhotoMediaKind> fromRawValue(const QString& raw)
{
    if (raw == L10N_VERBATIM("照片"))
        return PhotoMediaKind::photo;
    if (raw == L10N_VERBATIM("视频"))
        return PhotoMediaKind::video;
    return std::nullopt;
}

} // namespace PhotoMediaKinds
