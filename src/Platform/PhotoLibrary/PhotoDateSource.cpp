#include "Platform/PhotoLibrary/PhotoDateSource.h"

#include "Core/Models/RawValue.h"

namespace PhotoDateSources {

constexpr EnumText<PhotoDateSource> dateSourceNames[] = {
    {PhotoDateSource::metadata, u"metadata"},
    {PhotoDateSource::fileName, u"fileName"},
    {PhotoDateSource::fileTime, u"fileTime"},
};

QString rawValue(PhotoDateSource source)
{
    const QString name = EnumTexts::text(dateSourceNames, source);
    return name.isEmpty() ? QStringLiteral("fileTime") : name;
}

std::optional<PhotoDateSource> fromRawValue(QStringView raw)
{
    return EnumTexts::find(dateSourceNames, raw);
}

} // namespace PhotoDateSources
