#pragma once

#include "Platform/PhotoLibrary/PhotoLibrary.h"
#include "Platform/PhotoLibrary/PhotoLibraryIndex.h"

#include <QElapsedTimer>
#include <QHash>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class PhotoThumbnailCache;
class SettingsStore;

// What the user answered when asked to let the program read a photo library folder.
struct PhotoLibraryAccessAnswer {
    bool granted = false;
    QString folder; // the folder the user confirmed or picked
};

// Shows the question to the user. Called on the GUI thread with the proposed folder; must call
// `answer` once (closing the question counts as a refusal).
using PhotoLibraryAccessPrompt =
    std::function<void(const QString& proposedFolder, std::function<void(const PhotoLibraryAccessAnswer&)> answer)>;

// The photo library kept in a folder of the user's (the Pictures folder unless another was
// chosen): every image and video below it, listed through an incremental index, with
// thumbnails decoded at reduced size and cached, and deletion into the folder's own
// "Recently Deleted" folder.
//
// Access is "not determined" until the user confirms or picks the folder ("photo-library.access"
// and "photo-library.folder" keep the answer); a refused or missing folder is "denied". A folder
// given in TOLVANE_PHOTO_LIBRARY counts as confirmed, for automation.
class FolderPhotoLibrary : public PhotoLibrary {
public:
    struct Options {
        QString libraryFolder;             // empty: the folder the settings or the environment name
        QString databasePath;              // empty: PhotoLibraryIndex::defaultDatabasePath()
        QString thumbnailCacheFolder;      // empty: the user's cache folder
        SettingsStore* settings = nullptr; // empty: SettingsStore::shared()
    };

    explicit FolderPhotoLibrary(Options options);
    FolderPhotoLibrary();
    ~FolderPhotoLibrary() override;

    static void setAccessPrompt(PhotoLibraryAccessPrompt prompt);

    QString libraryFolder() const;

    PhotoAuthorizationStatus authorizationStatus() const override;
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

    QUrl recentlyDeletedLocation() const override;
    std::shared_ptr<PhotoLibraryRecentlyDeletedAlbum> recentlyDeletedAlbum() const override;
    void refresh() override;
    void checkForChanges() override;

    // The file behind an asset; empty when unknown. For the program's own previews.
    QString filePath(const QString& localIdentifier) const;

    // Waits until every image request handed to the decoding threads has ended.
    void waitForRequests();

private:
    struct Snapshot;
    struct ImageRequest;

    std::shared_ptr<const Snapshot> snapshot() const;
    // Keeps the listing current: the first fetch (or one after the folder changed) walks the
    // folder; later fetches use the listing and, when it is older than a few seconds, have it
    // re-read in the background, so files added or removed by other programs show up without
    // every fetch (or every batch of a scan) waiting for a walk of the folder.
    void refreshIfStale() const;
    void refreshLocked() const;
    // Re-reads the folder on the refresher thread unless a re-read is under way; a listing
    // that came out different is announced (PhotoLibraryWatch).
    void refreshInBackground() const;
    // After files came back from Recently Deleted: the listing is read again at once, and a
    // walk that began before is not installed.
    void filesRestored() const;
    bool hasAccess() const;
    SettingsStore& settings() const;
    void deliver(const std::shared_ptr<ImageRequest>& request, const PhotoImageResult& result);

    Options m_options;
    // Lets an answer that comes after the library is gone see that it is gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    mutable std::mutex m_refreshMutex;  // one folder walk at a time
    mutable std::mutex m_snapshotMutex; // guards m_snapshot and m_refreshedAt
    mutable std::shared_ptr<const Snapshot> m_snapshot;
    mutable QElapsedTimer m_refreshedAt;
    mutable QThreadPool m_refresher; // background re-reads, one at a time
    mutable std::atomic_bool m_refreshing{false};
    mutable std::atomic<qint64> m_lastWalkMs{0}; // how long the last folder walk took
    // Counts the program's own changes, so a walk that began before one is not installed over it.
    mutable std::atomic<quint64> m_changes{0};

    std::unique_ptr<PhotoThumbnailCache> m_cache;
    QThreadPool m_decoders;
    std::mutex m_requestsMutex;
    QHash<PhotoImageRequestID, std::shared_ptr<ImageRequest>> m_requests;
    std::atomic<PhotoImageRequestID> m_nextRequestID{1};
};
