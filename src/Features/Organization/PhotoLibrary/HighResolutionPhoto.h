#pragma once

#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QDateTime>
#include <QString>

#include <limits>
#include <optional>

// One photo of the large-photo and screenshot reviews: its identifier, pixel size and date.
struct HighResolutionPhoto {
    QString id;
    qint64 width = 0;
    qint64 height = 0;
    std::optional<QDateTime> creationDate;

    // Never negative and never wraps: sizes read from files are not trusted.
    qint64 pixelCount() const
    {
        if (width <= 0 || height <= 0 || width > std::numeric_limits<qint64>::max() / height)
            return width <= 0 || height <= 0 ? 0 : std::numeric_limits<qint64>::max();
        return width * height;
    }

    static HighResolutionPhoto from(const PhotoAsset& asset)
    {
        return {asset.localIdentifier, asset.pixelWidth, asset.pixelHeight, asset.creationDate};
    }
};
