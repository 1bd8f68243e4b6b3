#pragma once

#include "Features/Organization/PhotoLibrary/PhotoSharpness.h"
#include "Platform/PhotoLibrary/PhotoDateSource.h"

#include <QDateTime>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

// One photo handed to the quality analysis. Never persisted.
struct PhotoQualityInput {
    QString assetID;
    QImage thumbnail; // exposure and faces are measured on it
    // Measured by whoever had the photo's larger rendering (PhotoSharpness::renderingSide);
    // absent: measured on the thumbnail.
    std::optional<PhotoSharpness> sharpness;
    QSizeF pixelSize; // the full photo's pixel size
    std::optional<QDateTime> creationDate;
    PhotoDateSource dateSource = PhotoDateSource::metadata;
    qint64 byteCount = 0;                   // 0 when not measured
    std::optional<QString> burstIdentifier; // absent outside a burst; an empty one is present

    // The date the time rules (rapid shots) may go by: none for a file time.
    std::optional<QDateTime> captureDate() const
    {
        return PhotoDateSources::isCaptureDate(dateSource) ? creationDate : std::nullopt;
    }
};
