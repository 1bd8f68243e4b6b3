#pragma once

#include "Platform/PhotoLibrary/PhotoDateSource.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class PhotoLibraryRecentlyDeletedAlbum;

// The photo library as the photo tools see it: access, ordered fetches, asset resources,
// image, movie and Live Photo requests, and deletion. Every call may come from any thread;
// handlers and completions run on a thread of the library's choosing, never inside a lock of
// the caller's. Without access the fetches come back empty.

enum class PhotoAuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3, limited = 4 };

namespace PhotoAuthorizationStatuses {
// Authorised or limited: the fetches see the library (or the part of it the user shared).
bool grantsAccess(PhotoAuthorizationStatus status);
} // namespace PhotoAuthorizationStatuses

enum class PhotoAssetMediaType { unknown = 0, image = 1, video = 2, audio = 3 };

namespace PhotoAssetMediaSubtype {
inline constexpr quint32 photoScreenshot = 1u << 2;
inline constexpr quint32 photoLive = 1u << 3;
} // namespace PhotoAssetMediaSubtype

// One item of the library.
struct PhotoAsset {
    QString localIdentifier; // opaque and stable; never a file path
    PhotoAssetMediaType mediaType = PhotoAssetMediaType::unknown;
    quint32 mediaSubtypes = 0;
    std::optional<QDateTime> creationDate;
    // Only a date from the metadata or the file name tells when the picture was taken.
    PhotoDateSource creationDateSource = PhotoDateSource::metadata;
    int pixelWidth = 0;
    int pixelHeight = 0;
    double duration = 0; // seconds; 0 for photos
    std::optional<QString> burstIdentifier;
    // Positive, and larger for every asset that joins the library (or changes) later; never
    // handed out twice. What a resumable scan keeps its progress in.
    qint64 librarySequence = 0;

    bool hasCaptureDate() const { return creationDate && PhotoDateSources::isCaptureDate(creationDateSource); }
    bool isLivePhoto() const { return (mediaSubtypes & PhotoAssetMediaSubtype::photoLive) != 0; }
    bool operator==(const PhotoAsset&) const = default;
};

enum class PhotoAssetResourceType {
    photo = 1,
    video = 2,
    audio = 3,
    alternatePhoto = 4,
    fullSizePhoto = 5,
    fullSizeVideo = 6,
    adjustmentData = 7,
    adjustmentBasePhoto = 8,
    pairedVideo = 9,
    fullSizePairedVideo = 10,
};

// One stored piece of an asset (its photo, a Live Photo's movie, edits…).
struct PhotoAssetResource {
    PhotoAssetResourceType type = PhotoAssetResourceType::photo;
    QString originalFilename;
    std::optional<qint64> fileSize; // absent when not recorded

    bool operator==(const PhotoAssetResource&) const = default;
};

// The system albums the photo tools read, by their subtype numbers.
enum class PhotoSmartAlbum { selfPortraits = 210, screenshots = 211, screenRecordings = 220 };

struct PhotoFetchOptions {
    bool newestFirst = false;              // sorted on the creation date, newest first
    std::optional<QDateTime> createdSince; // only assets created at or after this instant
};

enum class PhotoImageContentMode { aspectFit = 0, aspectFill = 1 };
enum class PhotoImageDeliveryMode { opportunistic = 0, highQualityFormat = 1, fastFormat = 2 };
enum class PhotoImageResizeMode { none = 0, fast = 1, exact = 2 };

struct PhotoImageRequestOptions {
    PhotoImageDeliveryMode deliveryMode = PhotoImageDeliveryMode::opportunistic;
    PhotoImageResizeMode resizeMode = PhotoImageResizeMode::fast;
    bool networkAccessAllowed = false;
    // False for a rendering read once and dropped (an analysis): it is not kept among the
    // thumbnails, so a scan of the whole library does not push out the ones screens show.
    bool keepsRendering = true;
};

// One delivery of an image request. A request may deliver degraded images before its final
// one; the final delivery may carry no image (unreadable file, cancelled request).
struct PhotoImageResult {
    QImage image; // null when there is none
    bool isDegraded = false;
    bool isCancelled = false;
    std::optional<QString> error;
};

// Identifies a running request; 0 never names one.
using PhotoImageRequestID = qint32;

// A movie to play: the file to hand to a player, or the reason there is none.
struct PhotoPlayerItemResult {
    QUrl url; // empty when there is no movie
    std::optional<QString> error;
};

// A Live Photo: its still and its movie.
struct PhotoLivePhoto {
    QImage still;
    QUrl movieUrl;
};

// The library's own failure, passed to callers unchanged.
class PhotoLibraryError : public std::exception {
public:
    explicit PhotoLibraryError(QString message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

class PhotoLibrary {
public:
    virtual ~PhotoLibrary();

    // The library of this process: the folder-backed library unless one was installed.
    static std::shared_ptr<PhotoLibrary> shared();
    // What `shared()` makes when nothing is installed: the folder-backed library, which the
    // media family's library registers as it loads (`shared()` loads it; PhotoLibraryError when
    // it cannot).
    using Factory = std::shared_ptr<PhotoLibrary> (*)();
    static void setDefaultFactory(Factory factory);
    // Installs the library every later `shared()` returns (tests, a newly chosen folder).
    static void setShared(std::shared_ptr<PhotoLibrary> library);

    virtual PhotoAuthorizationStatus authorizationStatus() const = 0;
    // Asks for read-write access when it is not determined; answers exactly once, with the
    // current status at once when it is already determined.
    virtual void requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler) = 0;

    // Assets of one media type (all types when absent).
    virtual QList<PhotoAsset> fetchAssets(std::optional<PhotoAssetMediaType> mediaType,
                                          const PhotoFetchOptions& options) const = 0;
    // The assets that still exist, in the order of the identifiers, each once.
    virtual QList<PhotoAsset> fetchAssets(const QStringList& localIdentifiers) const = 0;
    // Nothing when the library has no such album.
    virtual std::optional<QList<PhotoAsset>> fetchSmartAlbumAssets(PhotoSmartAlbum album,
                                                                   const PhotoFetchOptions& options) const = 0;
    virtual QList<PhotoAssetResource> resources(const PhotoAsset& asset) const = 0;
    // Writes the bytes of one of `resources(asset)` unchanged to the new file `destination`,
    // never replacing what is there. Blocking. Throws PhotoLibraryError when the resource cannot
    // be had (the asset or its file went) or written; nothing is left at `destination` then.
    virtual void writeResource(const PhotoAsset& asset, const PhotoAssetResource& resource,
                               const QString& destination) = 0;

    // The handler may run several times (degraded deliveries first) and on any thread; after
    // `cancelImageRequest` it runs once more with a cancelled final delivery unless the final
    // delivery was already made.
    virtual PhotoImageRequestID requestImage(const PhotoAsset& asset, const QSize& targetSize,
                                             PhotoImageContentMode contentMode, const PhotoImageRequestOptions& options,
                                             std::function<void(const PhotoImageResult&)> handler) = 0;
    virtual void cancelImageRequest(PhotoImageRequestID requestID) = 0;
    // Handlers of these two run exactly once.
    virtual void requestPlayerItem(const PhotoAsset& asset,
                                   std::function<void(const PhotoPlayerItemResult&)> handler) = 0;
    virtual void requestLivePhoto(const PhotoAsset& asset, const QSize& targetSize,
                                  std::function<void(const std::optional<PhotoLivePhoto>&)> handler) = 0;

    // Moves the assets to the library's Recently Deleted place in one change: all of them or
    // none. The completion runs exactly once, with the library's error when it failed (or
    // none when it failed without one).
    virtual void
    deleteAssets(const QList<PhotoAsset>& assets,
                 std::function<void(bool success, const std::optional<PhotoLibraryError>& error)> completion) = 0;

    // Where the user sees and restores deleted items in the desktop's file manager; empty when
    // the library has no such place.
    virtual QUrl recentlyDeletedLocation() const { return {}; }
    // The deleted items when the program keeps the library's Recently Deleted album itself
    // (what "photos-redirect://" shows); none when it does not, or without access.
    virtual std::shared_ptr<PhotoLibraryRecentlyDeletedAlbum> recentlyDeletedAlbum() const { return nullptr; }
    // Picks up changes made outside the program (new or removed files). Blocking.
    virtual void refresh() {}
    // Looks for such changes without blocking the caller: a listing found changed is announced
    // through PhotoLibraryWatch::announce.
    virtual void checkForChanges() {}
};
