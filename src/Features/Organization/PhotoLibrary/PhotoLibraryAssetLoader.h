#pragma once

#include "Core/Services/CancellationToken.h"
#include "Features/Organization/PhotoLibrary/AlbumSceneAsset.h"
#include "Features/Organization/PhotoLibrary/AlbumSceneFilter.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryCandidate.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanEntry.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityInput.h"
#include "Features/Organization/PhotoLibrary/PhotoSceneSignals.h"
#include "Features/Organization/PhotoLibrary/SimilarPhotoGroup.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QSet>

#include <functional>
#include <memory>

// The one way the photo tools read the library: windows over it sorted newest first, small
// thumbnails without network access, byte sizes from the assets' resources, and the inputs of
// the quality, similarity and scene analyses. Every call fetches afresh, so a window follows
// the library as it is at that moment.
//
// The calls block while they wait for thumbnails: run them on a worker thread, never on the
// GUI thread. A cancelled token ends a wait at once.
class PhotoLibraryAssetLoader {
public:
    // A window of positions [lower, upper) over a fetch of `count` items.
    struct Window {
        qint64 lower = 0;
        qint64 upper = 0;
        bool isEmpty() const { return lower >= upper; }
    };
    // lower = min(count, max(0, start)), upper = min(lower + max(1, limit), count), without overflow.
    static Window window(qint64 count, qint64 start, qint64 limit);

    // Square thumbnail sizes, in pixels, by purpose. The quality thumbnail (exposure, faces) is
    // made from the photo's rendering for sharpness (PhotoSharpness::renderingSide, fitted), which
    // is read once and not kept.
    static constexpr int qualityThumbnailSize = 96;
    static constexpr int fingerprintThumbnailSize = 72;
    static constexpr int bestPhotoThumbnailSize = 512;
    static constexpr int sceneThumbnailSize = 720;

    using SceneSignalDetector = std::function<PhotoSceneSignals(const QImage&)>;
    // The best photo of a set, or nothing; may throw (counts as no answer).
    using BestPhotoRecommender = std::function<std::optional<QString>(const QList<PhotoQualityInput>&)>;

    // Without a library the calls use PhotoLibrary::shared() at the time of each call.
    explicit PhotoLibraryAssetLoader(std::shared_ptr<PhotoLibrary> library = nullptr);
    static PhotoLibraryAssetLoader& shared();

    // Replaces the detector of both image scenes (tests); without one each scene reads only its own signal.
    void setSceneSignalDetector(SceneSignalDetector detector)
    {
        m_sceneSignals = std::move(detector);
        m_ownSceneSignals = false;
    }
    void setBestPhotoRecommender(BestPhotoRecommender recommender) { m_recommender = std::move(recommender); }

    // Images only, 96-pixel thumbnails; images without a thumbnail are skipped. Throws
    // OperationCancelled when the token is cancelled (tested before each photo and after each
    // thumbnail).
    QList<PhotoQualityInput> qualityInputs(qint64 start, qint64 limit, const CancellationToken& token = {}) const;
    // The same for given photos (a batch of a resumed scan), in the order given.
    QList<PhotoQualityInput> qualityInputs(const QStringList& ids, const CancellationToken& token = {}) const;

    // Bytes of the assets that still exist: their stored resource sizes, or an estimate.
    qint64 byteCount(const QSet<QString>& ids) const;
    qint64 resourceByteCount(const PhotoAsset& asset) const;

    // One square thumbnail of `size` pixels, aspect fill, without network access; nothing when
    // the library delivers none or the token is cancelled.
    std::optional<QImage> thumbnail(const PhotoAsset& asset, int size, const CancellationToken& token = {}) const;

    // One candidate per image of the window with the difference hash of its 72-pixel thumbnail
    // (absent without a thumbnail, or when the picture has too little detail to fingerprint,
    // see ImagePerceptualHash::minimumDetail). Stops quietly when cancelled, returning what it made.
    QList<PhotoLibraryCandidate> similarPhotos(qint64 start, qint64 limit, const CancellationToken& token = {}) const;
    QList<PhotoLibraryCandidate> similarPhotos(const QStringList& ids, const CancellationToken& token = {}) const;
    // The photo to keep in each group, judged on 512-pixel thumbnails of the photos that still
    // exist; the group's first photo when there is no answer.
    QSet<QString> recommendedSimilarPhotoIDs(const QList<SimilarPhotoGroup>& groups,
                                             const CancellationToken& token = {}) const;

    // The size of a scene's source, without analysing images; nothing for the scenes that can
    // only be counted by analysing every image (QR codes, documents).
    std::optional<qint64> sceneAssetCount(AlbumSceneFilter scene) const;
    // The hits of a scene in one window of its source. Stops quietly when cancelled.
    QList<AlbumSceneAsset> sceneAssets(AlbumSceneFilter scene, qint64 start, qint64 limit,
                                       const CancellationToken& token = {}) const;
    QList<AlbumSceneAsset> sceneAssets(AlbumSceneFilter scene, const QStringList& ids,
                                       const CancellationToken& token = {}) const;

    // The photos a scan walks, newest first, for working out what a resumed scan still has to do.
    QList<PhotoLibraryScanEntry> imageEntries() const;
    QList<PhotoLibraryScanEntry> sceneEntries(AlbumSceneFilter scene) const;

private:
    struct PendingThumbnail;
    // What a scan asks the library for: a square target, filled (the default) or fitted, kept
    // among the thumbnails or read once.
    struct ThumbnailShape {
        int size = 0;
        PhotoImageContentMode mode = PhotoImageContentMode::aspectFill;
        bool keep = true;
    };
    PendingThumbnail requestThumbnail(const std::shared_ptr<PhotoLibrary>& lib, const PhotoAsset& asset,
                                      const ThumbnailShape& shape, const CancellationToken& token) const;
    // The thumbnails of `assets` in order, with a few requests in flight; stops quietly before
    // the next photo once the token is cancelled (a wait it cancels hands over no image).
    void forEachThumbnail(const QList<PhotoAsset>& assets, const ThumbnailShape& shape, const CancellationToken& token,
                          const std::function<void(qsizetype, std::optional<QImage>)>& use) const;
    std::shared_ptr<PhotoLibrary> library() const;
    QList<PhotoAsset> images() const;
    QList<PhotoAsset> sceneSource(AlbumSceneFilter scene) const;
    QList<PhotoQualityInput> qualityInputsOf(const QList<PhotoAsset>& assets, const CancellationToken& token) const;
    QList<PhotoLibraryCandidate> candidatesOf(const QList<PhotoAsset>& assets, const CancellationToken& token) const;
    QList<AlbumSceneAsset> sceneHitsOf(AlbumSceneFilter scene, const QList<PhotoAsset>& assets,
                                       const CancellationToken& token) const;

    std::shared_ptr<PhotoLibrary> m_library;
    SceneSignalDetector m_sceneSignals;
    bool m_ownSceneSignals = true;
    BestPhotoRecommender m_recommender;
};
