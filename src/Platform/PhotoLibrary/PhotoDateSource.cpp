#include "Platform/PhotoLibrary/PhotoDateSource.h"

namespace PhotoDateSources {

QString rawValue(PhotoDateSource source)
{
    switch (source) {
    case PhotoDateSource::metadata:
        return QStringLiteral("metadata");
    case PhotoDateSource::fileName:
        return QStringLiteral("fileName");
    case PhotoDateSource::fileTime:
        break;
    }
    return QStringLiteral("fileTime");
}

std::optional<PhotoDateSource> fromRawValue(QStringView raw)
{
    for (const PhotoDateSource source :
         {PhotoDateSource::metadata, PhotoDateSource::fileName, PhotoDateSource::fileTime})
        if (raw == rawValue(source))
            return source;
    return std::nullopt;
}

} // namespace PhotoDateSources
