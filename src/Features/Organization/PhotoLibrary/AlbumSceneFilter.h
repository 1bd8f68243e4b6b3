#pragma once

#include "Core/Models/RawValue.h"
#include "Features/Organization/PhotoLibrary/AlbumSceneAsset.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>

// The six cleanup scenes. The order matters: a scene's scan task sits at its index + 7
// among the scan tasks.
enum class AlbumSceneFilter { screenRecordings, shortVideos, qrCodes, documents, selfies, recentScreenshots };

struct AlbumSceneFilters : EnumRawValues<AlbumSceneFilters, AlbumSceneFilter> {
    static constexpr EnumText<AlbumSceneFilter> rawValues[] = {
        {AlbumSceneFilter::screenRecordings, u"screenRecordings"},
        {AlbumSceneFilter::shortVideos, u"shortVideos"},
        {AlbumSceneFilter::qrCodes, u"qrCodes"},
        {AlbumSceneFilter::documents, u"documents"},
        {AlbumSceneFilter::selfies, u"selfies"},
        {AlbumSceneFilter::recentScreenshots, u"recentScreenshots"},
    };
    static constexpr std::array<AlbumSceneFilter, 6> allCases{
        AlbumSceneFilter::screenRecordings, AlbumSceneFilter::shortVideos, AlbumSceneFilter::qrCodes,
        AlbumSceneFilter::documents,        AlbumSceneFilter::selfies,     AlbumSceneFilter::recentScreenshots};

    static constexpr double shortVideoLimitSeconds = 5.0;
    static constexpr qint64 recentScreenshotSeconds = 2592000; // 30 days

    // The scene's identity in lists is its raw value.
    static QString id(AlbumSceneFilter scene) { return rawValue(scene); }
    static int index(AlbumSceneFilter scene);

    static bool contains(AlbumSceneFilter scene, const AlbumSceneAsset& asset, const QDateTime& now);
    // The assets that belong to the scene, in input order.
    static QList<AlbumSceneAsset> filter(AlbumSceneFilter scene, const QList<AlbumSceneAsset>& assets,
                                         const QDateTime& now);
};
