/*
 * Reads photos and videos from the library and turns them into the records that scans work on:
 * quality inputs, similarity candidates and scene hits. A scan either names a window of positions
 * in a newest-first list or gives asset ids; both routes end in the same helper, so they yield the
 * same kind of records. Pictures for these records come through forEachThumbnail(), which keeps a
 * few requests running and hands results over in order. The cancellation token ends waits early;
 * the quality route then throws, while the other routes return what they have so far.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"

#include "Features/Organization/PhotoLibrary/ImagePerceptualHash.h"
#include "Features/Organization/PhotoLibrary/PhotoImageRequestState.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityAnalysisService.h"
#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"

#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <deque>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Positions in a window count from the newest item, so lists that are cut into windows have to use
// these options throughout, or the same position would mean another photo.
PhotoFetchOptions newestFirst()
{
    PhotoFetchOptions options;
    options.newestFirst = true;
    return options;
}

// The lower bound is included and the upper one is not: a window of 3 to 5 gives mid(3, 2), the
// items at 3 and 4.
template <typename T>
QList<T> slice(const QList<T>& items, const PhotoLibraryAssetLoader::Window& window)
{
    return items.mid(window.lower, window.upper - window.lower);
}

// The scenes the library keeps an album of its own for; the others are found by reading.
constexpr std::pair<AlbumSceneFilter, PhotoSmartAlbum> sceneAlbums[] = {
    {AlbumSceneFilter::screenRecordings, PhotoSmartAlbum::screenRecordings},
    {AlbumSceneFilter::selfies, PhotoSmartAlbum::selfPortraits},
    {AlbumSceneFilter::recentScreenshots, PhotoSmartAlbum::screenshots},
};

std::optional<PhotoSmartAlbum> albumOf(AlbumSceneFilter scene)
{
    for (const auto& [filter, album] : sceneAlbums)
        if (filter == scene)
            return album;
    return std::nullopt;
}

QList<PhotoLibraryScanEntry> entriesOf(const QList<PhotoAsset>& assets)
{
    QList<PhotoLibraryScanEntry> entries;
    entries.reserve(assets.size());
    for (const PhotoAsset& asset : assets)
        entries.append({asset.localIdentifier, asset.creationDate, asset.librarySequence});
    return entries;
}

} // namespace

// Clamps a requested range to a list of `count` items. A negative start becomes 0, a start past
// the end gives an empty window, and a limit below 1 counts as 1. With count 10, start 8 and limit
// 5, lower is 8, two items are left, and upper becomes 10.
PhotoLibraryAssetLoader::Window PhotoLibraryAssetLoader::window(qint64 count, qint64 start, qint64 limit)
{
    count = std::max<qint64>(count, 0);
    const qint64 lower = std::min(count, std::max<qint64>(0, start));
    const qint64 size = std::max<qint64>(1, limit);
    // lower + size could overflow for a huge limit; what is left after lower cannot.
    const qint64 upper = lower + std::min(size, count - lower);
    return {lower, upper};
}

PhotoLibraryAssetLoader::PhotoLibraryAssetLoader(std::shared_ptr<PhotoLibrary> library)
    : m_library(std::move(library)),
      m_sceneSignals([](const QImage& image) { return PhotoSceneSignalDetector::detect(image); }),
      m_recommender([](const QList<PhotoQualityInput>& inputs) {
          return PhotoQualityAnalysisService().recommendedAssetID(inputs);
      })
{
}

PhotoLibraryAssetLoader& PhotoLibraryAssetLoader::shared()
{
    static PhotoLibraryAssetLoader loader;
    return loader;
}

// Looked up on each call, so a loader made without a library uses whatever PhotoLibrary::shared()
// returns at that moment.
std::shared_ptr<PhotoLibrary> PhotoLibraryAssetLoader::library() const
{
    return m_library ? m_library : PhotoLibrary::shared();
}

QList<PhotoAsset> PhotoLibraryAssetLoader::images() const
{
    return library()->fetchAssets(PhotoAssetMediaType::image, newestFirst());
}

// One issued thumbnail request and the wait for it.
struct PhotoLibraryAssetLoader::PendingThumbnail {
    std::shared_ptr<PhotoImageRequestState> state;
    CancellationToken::Registration registration;
};

// Issues a request and returns without waiting. The wait can end in two ways, a final delivery or
// a cancellation, and the shared state lets only the first count. The registration travels with
// the state so that both are given up together after the wait.
PhotoLibraryAssetLoader::PendingThumbnail
PhotoLibraryAssetLoader::requestThumbnail(const std::shared_ptr<PhotoLibrary>& lib, const PhotoAsset& asset,
                                          const ThumbnailShape& shape, const CancellationToken& token) const
{
    auto state = std::make_shared<PhotoImageRequestState>();
    // Registered before the request, so a cancellation at any moment ends the wait; the
    // request it finds (if any) is cancelled with the library.
    CancellationToken::Registration registration = token.onCancel([state, lib] {
        if (const PhotoImageRequestID issued = state->cancel())
            lib->cancelImageRequest(issued);
    });
    PhotoImageRequestOptions options;
    options.deliveryMode = PhotoImageDeliveryMode::highQualityFormat;
    options.resizeMode = PhotoImageResizeMode::fast;
    options.networkAccessAllowed = false;
    options.keepsRendering = shape.keep;
    const PhotoImageRequestID requestID = lib->requestImage(
        asset, QSize(shape.size, shape.size), shape.mode, options, [state](const PhotoImageResult& result) {
            // A degraded preview never ends the wait.
            if (result.isDegraded)
                return;
            // A null image is a failed request. It still has to finish the state, as no image,
            // otherwise wait() would block until a cancellation.
            state->finish(result.image.isNull() ? std::nullopt : std::optional(result.image));
        });
    // Covers a token cancelled before the identifier was known: cancel() returned 0 then, so the
    // callback above had nothing to cancel and the request is stopped here.
    if (state->setRequestID(requestID))
        lib->cancelImageRequest(requestID);
    return {std::move(state), std::move(registration)};
}

// Blocks the calling thread. A failed request and a cancelled one both return no image; only the
// token tells them apart.
std::optional<QImage> PhotoLibraryAssetLoader::thumbnail(const PhotoAsset& asset, int size,
                                                         const CancellationToken& token) const
{
    PendingThumbnail pending = requestThumbnail(library(), asset, {size}, token);
    std::optional<QImage> image = pending.state->wait();
    pending.registration.reset();
    return image;
}

// Calls `use` on the calling thread, one asset at a time in list order, with no image where none
// could be had. When the token is cancelled during a wait, that wait ends empty and `use` is still
// called for it; the loop stops before the next asset. So `use` has to accept a missing image, and
// a normal return does not prove that the whole list was handled.
void PhotoLibraryAssetLoader::forEachThumbnail(const QList<PhotoAsset>& assets, const ThumbnailShape& shape,
                                               const CancellationToken& token,
                                               const std::function<void(qsizetype, std::optional<QImage>)>& use) const
{
    // A few requests stay in flight so that the library's decoding threads are all busy, while
    // the thumbnails are still handed over one at a time, in order.
    constexpr qsizetype kInFlight = 4;
    const std::shared_ptr<PhotoLibrary> lib = library();
    std::deque<PendingThumbnail> inFlight;
    // Leaving early (cancelled, or `use` threw) stops the requests no one will wait for.
    const auto stopAll = qScopeGuard([&] {
        for (PendingThumbnail& pending : inFlight) {
            if (!pending.state->isFinished())
                if (const PhotoImageRequestID issued = pending.state->cancel())
                    lib->cancelImageRequest(issued);
            pending.registration.reset();
        }
    });
    qsizetype next = 0;
    for (qsizetype i = 0; i < assets.size(); ++i) {
        if (token.isCancelled())
            return;
        // Tops the queue up to four requests from the current position: at i = 0 it issues 0 to 3,
        // at i = 1 only 4 is new. The request for i is always among them, so front() below exists
        // and belongs to i.
        while (next < assets.size() && next < i + kInFlight)
            inFlight.push_back(requestThumbnail(lib, assets[next++], shape, token));
        PendingThumbnail current = std::move(inFlight.front());
        inFlight.pop_front();
        std::optional<QImage> image = current.state->wait();
        current.registration.reset();
        use(i, std::move(image));
    }
}

// Photos that cannot be read are left out, so the list can be shorter than the window; progress
// has to be counted in positions, not in results. Throws when the token is cancelled while photos
// are being read.
QList<PhotoQualityInput> PhotoLibraryAssetLoader::qualityInputs(qint64 start, qint64 limit,
                                                                const CancellationToken& token) const
{
    const QList<PhotoAsset> all = images();
    const Window w = window(all.size(), start, limit);
    if (w.isEmpty())
        return {};
    return qualityInputsOf(slice(all, w), token);
}

QList<PhotoQualityInput> PhotoLibraryAssetLoader::qualityInputs(const QStringList& ids,
                                                                const CancellationToken& token) const
{
    QList<PhotoAsset> assets = library()->fetchAssets(ids);
    assets.removeIf([](const PhotoAsset& a) { return a.mediaType != PhotoAssetMediaType::image; });
    return qualityInputsOf(assets, token);
}

QList<PhotoQualityInput> PhotoLibraryAssetLoader::qualityInputsOf(const QList<PhotoAsset>& assets,
                                                                  const CancellationToken& token) const
{
    QList<PhotoQualityInput> inputs;
    // One rendering a photo, decoded at reduced size: sharpness is measured on it at once (only
    // the reading is kept, so a window of photos holds small thumbnails, not renderings), and
    // the small thumbnail for exposure and faces is made from it.
    const ThumbnailShape rendering{PhotoSharpness::renderingSide, PhotoImageContentMode::aspectFit, false};
    forEachThumbnail(assets, rendering, token, [&](qsizetype i, std::optional<QImage> image) {
        if (!image || image->isNull())
            return;
        // Checked again before the costly measurement. The exception leaves through
        // forEachThumbnail(), whose clean-up cancels the requests still in flight.
        token.throwIfCancelled();
        const PhotoAsset& asset = assets[i];
        PhotoQualityInput input;
        input.assetID = asset.localIdentifier;
        input.sharpness = PhotoSharpness::measure(*image);
        const QSize small = PhotoThumbnailRenderer::scaledSize(
            image->size(), QSize(qualityThumbnailSize, qualityThumbnailSize), PhotoImageContentMode::aspectFill);
        // The order matters: the last branch moves the picture out, so sharpness must have been
        // measured before. Scaling is skipped when the target size is invalid or already met.
        input.thumbnail = small.isValid() && small != image->size()
                              ? image->scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              : std::move(*image);
        input.pixelSize = QSizeF(asset.pixelWidth, asset.pixelHeight);
        input.creationDate = asset.creationDate;
        input.dateSource = asset.creationDateSource;
        input.byteCount = 0;
        input.burstIdentifier = asset.burstIdentifier;
        inputs.append(std::move(input));
    });
    // Stopped by the token: what was gathered is dropped.
    token.throwIfCancelled();
    return inputs;
}

// Adds up the recorded sizes of the asset's photo and video files, since one asset can have
// several, and estimates only when no usable size is recorded. Other resource types do not count.
qint64 PhotoLibraryAssetLoader::resourceByteCount(const PhotoAsset& asset) const
{
    qint64 total = 0;
    for (const PhotoAssetResource& resource : library()->resources(asset)) {
        switch (resource.type) {
        case PhotoAssetResourceType::photo:
        case PhotoAssetResourceType::video:
        case PhotoAssetResourceType::fullSizePhoto:
        case PhotoAssetResourceType::fullSizeVideo:
            // Zero and negative sizes are skipped. The room left is tested before the addition
            // because a signed overflow is undefined behaviour.
            if (resource.fileSize && *resource.fileSize >= 1)
                total = *resource.fileSize > std::numeric_limits<qint64>::max() - total
                            ? std::numeric_limits<qint64>::max()
                            : total + *resource.fileSize;
            break;
        default:
            break;
        }
    }
    if (total != 0)
        return total;
    // Nothing recorded: estimate from what the asset says of itself.
    switch (asset.mediaType) {
    case PhotoAssetMediaType::video: {
        // A length that could not be read (not a number, or absurd) must not turn into any
        // number at all: it counts as the shortest, and the estimate never passes the type.
        const double seconds = std::isfinite(asset.duration) ? std::max(asset.duration, 1.0) : 1.0;
        // 300,000 bytes a second: 10 seconds give 3,000,000, while 0.2 seconds count as 1 and give
        // 300,000. The cap lies below the qint64 maximum of about 9.22e18, so the conversion is
        // defined.
        return qint64(std::min(seconds * 300000.0, 9.0e18));
    }
    case PhotoAssetMediaType::image:
        // 0.4 bytes a pixel: 4000 by 3000 gives 4,800,000. Multiplying as doubles avoids an int
        // overflow, and a negative side counts as 0.
        return qint64(double(std::max(asset.pixelWidth, 0)) * double(std::max(asset.pixelHeight, 0)) * 0.4);
    default:
        return 0;
    }
}

qint64 PhotoLibraryAssetLoader::byteCount(const QSet<QString>& ids) const
{
    if (ids.isEmpty())
        return 0;
    qint64 total = 0;
    for (const PhotoAsset& asset : library()->fetchAssets(QStringList(ids.cbegin(), ids.cend()))) {
        const qint64 bytes = resourceByteCount(asset);
        total = bytes > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max() : total + bytes;
    }
    return total;
}

QList<PhotoLibraryCandidate> PhotoLibraryAssetLoader::similarPhotos(qint64 start, qint64 limit,
                                                                    const CancellationToken& token) const
{
    const QList<PhotoAsset> all = images();
    const Window w = window(all.size(), start, limit);
    if (w.isEmpty())
        return {};
    return candidatesOf(slice(all, w), token);
}

QList<PhotoLibraryCandidate> PhotoLibraryAssetLoader::similarPhotos(const QStringList& ids,
                                                                    const CancellationToken& token) const
{
    QList<PhotoAsset> assets = library()->fetchAssets(ids);
    assets.removeIf([](const PhotoAsset& a) { return a.mediaType != PhotoAssetMediaType::image; });
    return candidatesOf(assets, token);
}

// A photo without a picture keeps its place as a candidate with no fingerprint, which
// similarGroups() leaves out. No exception marks a cancellation, so the token tells whether the
// list is complete. Byte counts are not filled in here.
QList<PhotoLibraryCandidate> PhotoLibraryAssetLoader::candidatesOf(const QList<PhotoAsset>& assets,
                                                                   const CancellationToken& token) const
{
    QList<PhotoLibraryCandidate> candidates;
    forEachThumbnail(assets, {fingerprintThumbnailSize}, token, [&](qsizetype i, std::optional<QImage> image) {
        PhotoLibraryCandidate candidate;
        candidate.id = assets[i].localIdentifier;
        candidate.creationDate = assets[i].creationDate;
        candidate.dateSource = assets[i].creationDateSource;
        // A near-featureless picture (an empty screenshot, a page with a line or two) gets no
        // fingerprint: it would lie within a few bits of every other such picture.
        if (image)
            candidate.fingerprint = ImagePerceptualHash::makeDistinctive(*image);
        candidates.append(std::move(candidate));
    });
    return candidates;
}

// Picks one photo to keep from each group that has candidates. The recommender chooses among the
// photos whose thumbnail arrived; when it names none or throws, the group's first photo is kept,
// so such a group is never left without a pick.
QSet<QString> PhotoLibraryAssetLoader::recommendedSimilarPhotoIDs(const QList<SimilarPhotoGroup>& groups,
                                                                  const CancellationToken& token) const
{
    QSet<QString> keep;
    for (const SimilarPhotoGroup& group : groups) {
        if (group.candidates.isEmpty())
            continue;
        // The photos of the group that still exist, in group order.
        QStringList ids;
        // The library may return fewer assets than asked for, so candidates are found by id
        // instead of by position. The pointers refer into `group`, which is not changed here.
        QHash<QString, const PhotoLibraryCandidate*> byID;
        for (const PhotoLibraryCandidate& candidate : group.candidates) {
            ids.append(candidate.id);
            byID.insert(candidate.id, &candidate);
        }
        const QList<PhotoAsset> assets = library()->fetchAssets(ids);
        // Runs parallel to `assets`: members[i] and assets[i] are the same photo, which the
        // callback below relies on.
        QList<const PhotoLibraryCandidate*> members;
        for (const PhotoAsset& asset : assets)
            members.append(byID.value(asset.localIdentifier));
        // A cancelled token stops the thumbnails at once, so a cancelled pick ends quickly
        // with the groups' first photos.
        QList<PhotoQualityInput> inputs;
        forEachThumbnail(assets, {bestPhotoThumbnailSize}, token, [&](qsizetype i, std::optional<QImage> image) {
            if (!image)
                return;
            PhotoQualityInput input;
            input.assetID = members[i]->id;
            input.thumbnail = std::move(*image);
            input.pixelSize = QSizeF(assets[i].pixelWidth, assets[i].pixelHeight);
            input.creationDate = assets[i].creationDate;
            input.dateSource = assets[i].creationDateSource;
            input.byteCount = members[i]->byteCount;
            inputs.append(std::move(input));
        });
        std::optional<QString> best;
        try {
            best = m_recommender(inputs);
        } catch (...) {
            best.reset(); // an unreadable photo leaves the group to its first photo
        }
        keep.insert(best.value_or(group.candidates.first().id));
    }
    return keep;
}

// The list that scene windows are cut from. An album that the library cannot provide counts as
// empty.
QList<PhotoAsset> PhotoLibraryAssetLoader::sceneSource(AlbumSceneFilter scene) const
{
    if (const std::optional<PhotoSmartAlbum> album = albumOf(scene))
        return library()->fetchSmartAlbumAssets(*album, newestFirst()).value_or(QList<PhotoAsset>());
    const PhotoAssetMediaType type =
        scene == AlbumSceneFilter::shortVideos ? PhotoAssetMediaType::video : PhotoAssetMediaType::image;
    return library()->fetchAssets(type, newestFirst());
}

// Counts the assets to look through, not the hits: sceneHitsOf() may keep fewer. A missing album
// gives 0, whereas no value means that the scene has neither an album nor the video list to count.
std::optional<qint64> PhotoLibraryAssetLoader::sceneAssetCount(AlbumSceneFilter scene) const
{
    if (const std::optional<PhotoSmartAlbum> album = albumOf(scene)) {
        const auto assets = library()->fetchSmartAlbumAssets(*album, {});
        return assets ? assets->size() : 0;
    }
    if (scene == AlbumSceneFilter::shortVideos)
        return library()->fetchAssets(PhotoAssetMediaType::video, {}).size();
    return std::nullopt;
}

// The window covers the source, so an empty result can also mean that none of its assets passed
// the filter, not that the source has ended.
QList<AlbumSceneAsset> PhotoLibraryAssetLoader::sceneAssets(AlbumSceneFilter scene, qint64 start, qint64 limit,
                                                            const CancellationToken& token) const
{
    const QList<PhotoAsset> source = sceneSource(scene);
    const Window w = window(source.size(), start, limit);
    if (w.isEmpty())
        return {};
    return sceneHitsOf(scene, slice(source, w), token);
}

QList<AlbumSceneAsset> PhotoLibraryAssetLoader::sceneAssets(AlbumSceneFilter scene, const QStringList& ids,
                                                            const CancellationToken& token) const
{
    // Only members of the scene's source count, exactly as in a window over it.
    QSet<QString> inSource;
    for (const PhotoAsset& asset : sceneSource(scene))
        inSource.insert(asset.localIdentifier);
    QList<PhotoAsset> assets = library()->fetchAssets(ids);
    assets.removeIf([&](const PhotoAsset& a) { return !inSource.contains(a.localIdentifier); });
    return sceneHitsOf(scene, assets, token);
}

// Turns each asset into a record and keeps those the scene's filter accepts. A cancelled token
// ends the loop, and the hits so far are returned.
QList<AlbumSceneAsset> PhotoLibraryAssetLoader::sceneHitsOf(AlbumSceneFilter scene, const QList<PhotoAsset>& assets,
                                                            const CancellationToken& token) const
{
    // One instant for the whole list, so that the assets are all judged against the same time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<AlbumSceneAsset> hits;
    auto consider = [&](const PhotoAsset& asset, const std::optional<QImage>& image) {
        const bool video = asset.mediaType == PhotoAssetMediaType::video;
        AlbumSceneAsset record;
        record.id = asset.localIdentifier;
        record.creationDate = asset.creationDate;
        record.mediaKind = video ? PhotoMediaKind::video : PhotoMediaKind::photo;
        record.duration = asset.duration;
        record.byteCount = video ? resourceByteCount(asset) : 0;
        // These three follow from the scene itself, because its source is the matching album; no
        // picture is examined for them.
        record.isScreenRecording = scene == AlbumSceneFilter::screenRecordings;
        record.isScreenshot = scene == AlbumSceneFilter::recentScreenshots;
        record.isSelfPortrait = scene == AlbumSceneFilter::selfies;
        if (image) {
            // With the flag set, the built-in detector is asked for just one signal, the barcode
            // for QR codes or else the document text. Otherwise the replaceable function gets the
            // picture without being told which signal is wanted.
            const PhotoSceneSignals found =
                !m_ownSceneSignals
                    ? m_sceneSignals(*image)
                    : PhotoSceneSignalDetector::detect(*image, scene == AlbumSceneFilter::qrCodes
                                                                   ? PhotoSceneSignalDetector::Wanted::barcode
                                                                   : PhotoSceneSignalDetector::Wanted::documentText);
            record.hasQRCode = found.hasQRCode;
            record.hasDocumentText = found.hasDocumentText;
        }
        if (AlbumSceneFilters::contains(scene, record, now))
            hits.append(std::move(record));
    };
    // Only the two image scenes look at pixels.
    if (scene == AlbumSceneFilter::qrCodes || scene == AlbumSceneFilter::documents) {
        forEachThumbnail(assets, {sceneThumbnailSize}, token,
                         [&](qsizetype i, std::optional<QImage> image) { consider(assets[i], image); });
    } else {
        for (const PhotoAsset& asset : assets) {
            if (token.isCancelled())
                break;
            consider(asset, std::nullopt);
        }
    }
    return hits;
}

QList<PhotoLibraryScanEntry> PhotoLibraryAssetLoader::imageEntries() const
{
    return entriesOf(images());
}

// The order is that of the windows in sceneAssets(), so positions agree as long as the library
// does not change. The whole source is listed, hit or not.
QList<PhotoLibraryScanEntry> PhotoLibraryAssetLoader::sceneEntries(AlbumSceneFilter scene) const
{
    return entriesOf(sceneSource(scene));
}
