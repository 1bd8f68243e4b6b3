#pragma once

// An in-memory photo library whose answers the tests script: which assets and albums exist,
// what each image request delivers (degraded first, final, nothing, twice, only when
// cancelled), on which thread, and how access requests and deletions end.

#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QHash>
#include <QMap>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class FakePhotoLibrary : public PhotoLibrary {
public:
    enum class Delivery {
        final,             // one final delivery with the asset's image
        degradedThenFinal, // a degraded image, then the final one
        twoFinals,         // the final image, then a second final one (a different image)
        noImage,           // a final delivery without an image (data only in the cloud)
        onlyWhenCancelled, // nothing until the request is cancelled
    };
    enum class Thread { caller, background };

    struct Entry {
        PhotoAsset asset;
        QImage image; // what image requests deliver
        Delivery delivery = Delivery::final;
        QList<PhotoAssetResource> resources;
        QUrl movie; // a video's file, or a Live Photo's movie
        // What writeResource copies for a resource, by its original file name; a resource
        // without a file here, or named in `failingWrites`, fails with the library's error.
        QHash<QString, QString> resourceFiles;
        QStringList failingWrites;
    };

    struct Request {
        PhotoImageRequestID id = 0;
        QString assetID;
        QSize targetSize;
        PhotoImageContentMode contentMode = PhotoImageContentMode::aspectFit;
        PhotoImageRequestOptions options;
        bool cancelled = false;
    };

    FakePhotoLibrary();
    ~FakePhotoLibrary() override;

    // Assets are listed in the order added unless a fetch asks for newest first. An asset
    // without a library sequence gets the next one.
    void add(const Entry& entry);
    // A photo with a plain thumbnail of the given gray value.
    Entry& addPhoto(const QString& id, std::optional<QDateTime> created, int gray = 128,
                    QSize pixelSize = {4032, 3024});
    Entry& addVideo(const QString& id, std::optional<QDateTime> created, double duration);
    Entry& entry(const QString& id);
    void remove(const QString& id);
    void setAlbum(PhotoSmartAlbum album, std::optional<QStringList> ids);

    void setStatus(PhotoAuthorizationStatus status) { m_status = status; }
    // The status an access request answers with when the status is not determined.
    void setRequestAnswer(PhotoAuthorizationStatus status) { m_requestAnswer = status; }
    int accessRequests() const { return m_accessRequests; }

    void setDeliveryThread(Thread thread) { m_thread = thread; }
    QList<Request> requests() const;
    QList<PhotoImageRequestID> cancelledRequests() const;
    // Waits for the background deliveries started so far.
    void waitForDeliveries();

    // How the next deletions end: removed, refused with the library's error, or refused
    // without one.
    enum class DeletionOutcome { success, failureWithError, failureWithoutError };
    void setDeletionOutcome(DeletionOutcome outcome) { m_deletionOutcome = outcome; }
    QList<QStringList> deletionCalls() const { return m_deletionCalls; }

    PhotoAuthorizationStatus authorizationStatus() const override { return m_status; }
    void requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler) override;
    QList<PhotoAsset> fetchAssets(std::optional<PhotoAssetMediaType> mediaType,
                                  const PhotoFetchOptions& options) const override;
    QList<PhotoAsset> fetchAssets(const QStringList& localIdentifiers) const override;
    std::optional<QList<PhotoAsset>> fetchSmartAlbumAssets(PhotoSmartAlbum album,
                                                           const PhotoFetchOptions& options) const override;
    QList<PhotoAssetResource> resources(const PhotoAsset& asset) const override;
    void writeResource(const PhotoAsset& asset, const PhotoAssetResource& resource,
                       const QString& destination) override;
    PhotoImageRequestID requestImage(const PhotoAsset& asset, const QSize& targetSize,
                                     PhotoImageContentMode contentMode, const PhotoImageRequestOptions& options,
                                     std::function<void(const PhotoImageResult&)> handler) override;
    void cancelImageRequest(PhotoImageRequestID requestID) override;
    void requestPlayerItem(const PhotoAsset& asset, std::function<void(const PhotoPlayerItemResult&)> handler) override;
    void requestLivePhoto(const PhotoAsset& asset, const QSize& targetSize,
                          std::function<void(const std::optional<PhotoLivePhoto>&)> handler) override;
    void deleteAssets(const QList<PhotoAsset>& assets,
                      std::function<void(bool, const std::optional<PhotoLibraryError>&)> completion) override;
    QUrl recentlyDeletedLocation() const override { return QUrl(QStringLiteral("file:///fake/Recently%20Deleted")); }

private:
    bool visible() const { return PhotoAuthorizationStatuses::grantsAccess(m_status); }
    QList<PhotoAsset> ordered(QList<PhotoAsset> assets, const PhotoFetchOptions& options) const;
    void run(std::function<void()> work);

    mutable std::mutex m_mutex;
    QList<QString> m_order;
    qint64 m_lastSequence = 0;
    QHash<QString, Entry> m_entries;
    QMap<PhotoSmartAlbum, std::optional<QStringList>> m_albums;
    PhotoAuthorizationStatus m_status = PhotoAuthorizationStatus::authorized;
    PhotoAuthorizationStatus m_requestAnswer = PhotoAuthorizationStatus::authorized;
    int m_accessRequests = 0;
    Thread m_thread = Thread::caller;
    PhotoImageRequestID m_nextID = 1;
    QList<Request> m_requests;
    QHash<PhotoImageRequestID, std::function<void(const PhotoImageResult&)>> m_pendingUntilCancel;
    QList<PhotoImageRequestID> m_cancelled;
    std::vector<std::thread> m_threads;
    DeletionOutcome m_deletionOutcome = DeletionOutcome::success;
    QList<QStringList> m_deletionCalls;
};
