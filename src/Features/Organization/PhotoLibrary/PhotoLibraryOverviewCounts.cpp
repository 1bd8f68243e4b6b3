/*
 * Reads the overview's numbers from the library and the loader into one value, looks up a scene's
 * count in it and picks the badge style for a count.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryOverviewCounts.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

std::optional<qint64> PhotoLibraryOverviewCounts::sceneCount(AlbumSceneFilter scene) const
{
    // Unlike operator[], find adds no entry, and a missing scene reads the same as one stored
    // without a value.
    const auto it = sceneCounts.find(scene);
    return it == sceneCounts.end() ? std::nullopt : it->second;
}

namespace PhotoLibraryOverview {

QDateTime recentSince(const QDateTime& now)
{
    return now.addDays(-recentDays);
}

PhotoLibraryOverviewCounts fetchCounts(const PhotoLibrary& library, const PhotoLibraryAssetLoader& loader,
                                       const QDateTime& now)
{
    PhotoLibraryOverviewCounts counts;
    PhotoFetchOptions options;
    counts.photoCount = library.fetchAssets(PhotoAssetMediaType::image, options).size();
    counts.videoCount = library.fetchAssets(PhotoAssetMediaType::video, options).size();
    // Set only after the photo and video queries, which share `options` and must cover the whole
    // library.
    options.createdSince = recentSince(now);
    counts.recentCount = library.fetchAssets(std::nullopt, options).size();
    for (AlbumSceneFilter scene : AlbumSceneFilters::allCases)
        counts.sceneCounts[scene] = loader.sceneAssetCount(scene);
    return counts;
}

PhotoLibrarySceneBadgeStyle badgeStyle(std::optional<qint64> count)
{
    if (!count)
        return PhotoLibrarySceneBadgeStyle::unrecognized;
    return *count > 0 ? PhotoLibrarySceneBadgeStyle::positive : PhotoLibrarySceneBadgeStyle::empty;
}

} // namespace PhotoLibraryOverview
