/*
 * Decides which photo library assets belong to a cleanup scene. filter() runs contains() on each
 * asset against a caller-supplied time, so a whole pass shares one cutoff.
 */
#include "Features/Organization/PhotoLibrary/AlbumSceneFilter.h"

int AlbumSceneFilters::index(AlbumSceneFilter scene)
{
    return int(scene);
}

bool AlbumSceneFilters::contains(AlbumSceneFilter scene, const AlbumSceneAsset& asset, const QDateTime& now)
{
    // A value outside the listed cases falls through to false and matches nothing.
    switch (scene) {
    case AlbumSceneFilter::screenRecordings:
        return asset.isScreenRecording;
    case AlbumSceneFilter::shortVideos:
        // Duration 0 is rejected and 5.0 seconds still counts, while 5.1 does not.
        return asset.mediaKind == PhotoMediaKind::video && asset.duration > 0
               && asset.duration <= shortVideoLimitSeconds;
    case AlbumSceneFilter::qrCodes:
        return asset.hasQRCode;
    case AlbumSceneFilter::documents:
        return asset.hasDocumentText;
    case AlbumSceneFilter::selfies:
        return asset.isSelfPortrait;
    case AlbumSceneFilter::recentScreenshots:
        // The date is tested before it is dereferenced. With now at 31 January 12:00, a screenshot
        // from 1 January 12:00 is still in.
        return asset.creationDate && asset.isScreenshot && *asset.creationDate >= now.addSecs(-recentScreenshotSeconds);
    }
    return false;
}

QList<AlbumSceneAsset> AlbumSceneFilters::filter(AlbumSceneFilter scene, const QList<AlbumSceneAsset>& assets,
                                                 const QDateTime& now)
{
    QList<AlbumSceneAsset> result;
    for (const AlbumSceneAsset& asset : assets) {
        if (contains(scene, asset, now))
            result.append(asset);
    }
    return result;
}
