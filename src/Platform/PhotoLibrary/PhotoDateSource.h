#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Where a library item's creation date came from. A date from the file's own metadata or from
// the name a camera or a screenshot tool gave the file says when the picture was taken; the
// file's modification time only says when the file was last written (copied, downloaded,
// synced), so photos copied together share it. The raw values are the stored form.
enum class PhotoDateSource { metadata, fileName, fileTime };

namespace PhotoDateSources {
QString rawValue(PhotoDateSource source);
std::optional<PhotoDateSource> fromRawValue(QStringView raw);
// Whether the date may say that two pictures were taken together.
inline bool isCaptureDate(PhotoDateSource source)
{
    return source != PhotoDateSource::fileTime;
}
} // namespace PhotoDateSources
