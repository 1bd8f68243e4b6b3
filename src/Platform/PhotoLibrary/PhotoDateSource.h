#pragma once

#include "Core/Models/RawValue.h"

#include <QString>
#include <QStringView>

#include <optional>

// Where a library item's creation date came from. A date from the file's own metadata or from
// the name a camera or a screenshot tool gave the file says when the picture was taken; the
// file's modification time only says when the file was last written (copied, downloaded,
// synced), so photos copied together share it. The raw values are the stored form.
enum class PhotoDateSource { metadata, fileName, fileTime };

struct PhotoDateSources : EnumRawValues<PhotoDateSources, PhotoDateSource> {
    static constexpr EnumText<PhotoDateSource> rawValues[] = {
        {PhotoDateSource::metadata, u"metadata"},
        {PhotoDateSource::fileName, u"fileName"},
        {PhotoDateSource::fileTime, u"fileTime"},
    };
    // A value the table does not hold reads as this one.
    static constexpr PhotoDateSource unknownReadsAs = PhotoDateSource::fileTime;
    // Whether the date may say that two pictures were taken together.
    static bool isCaptureDate(PhotoDateSource source) { return source != PhotoDateSource::fileTime; }
};
