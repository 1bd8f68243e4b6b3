#pragma once

#include "Features/Organization/PhotoLibrary/AlbumSceneAsset.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>

// The six cleanup scenes. The order matters: a scene's scan task sits at its index + 7
// among the scan tasks.
enum class AlbumSceneFilter { screenRecordings, shortVideos, qrCodes, documents, selfies, recentScreenshots };

namespace AlbumSceneFilters {
inline constexpr std::array<AlbumSceneFilter, 6> allCases{
    AlbumSceneFilter::screenRecordings, AlbumSceneFilter::shortVideos, AlbumSceneFilter::qrCodes,
    AlbumSceneFilter::documents,        AlbumSceneFilter::selfies,     AlbumSceneFilter::recentScreenshots};

inline constexpr double shortVideoLimitSeconds = 5.0;
inline constexpr qint64 recentScreenshotSeconds = 2592000; // 30 days

QString rawValue(AlbumSceneFilter scene);
// The scene's identity in lists is its raw value.
inline QString id(AlbumSceneFilter scene)
{
    return rawValue(scene);
}
int index(AlbumSceneFilter scene);

bool contains(AlbumSceneFilter scene, const AlbumSceneAsset& asset, const QDateTime& now);
// The assets that belong to the scene, in input order.
QList<AlbumSceneAsset> filter(AlbumSceneFilter scene, const QList<AlbumSceneAsset>& assets, const QDateTime& now);
} // namespace AlbumSceneFilters
