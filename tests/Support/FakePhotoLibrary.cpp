/*
 * Keeps a photo library in memory and answers fetches, image requests, resource writes and
 * deletions from scripted entries. Entries sit in a map by identifier, while a separate list keeps
 * the order in which they were added. Requests copy what they need under the mutex, release it,
 * then hand the callback to run(), which calls it at once or on a new thread. Image requests and
 * cancellations are also logged, so a test can check them afterwards. Tests that deliver on
 * threads call waitForDeliveries() before reading what the callbacks produced.
 */
#include "Support/FakePhotoLibrary.h"

#include "Core/Services/SteadyFileReader.h"

#include <algorithm>

// Gives the three albums an empty list each. An album without a value in the map would read as
// nullopt, which fetchSmartAlbumAssets() reports differently from an empty album.
FakePhotoLibrary::FakePhotoLibrary()
{
    for (PhotoSmartAlbum album :
         {PhotoSmartAlbum::selfPortraits, PhotoSmartAlbum::screenshots, PhotoSmartAlbum::screenRecordings})
        m_albums.insert(album, QStringList());
}

// Joins the delivery threads first, because destroying a std::thread that is still joinable ends
// the program.
FakePhotoLibrary::~FakePhotoLibrary()
{
    waitForDeliveries();
}

void FakePhotoLibrary::add(const Entry& entry)
{
    std::lock_guard lock(m_mutex);
    // Replacing an entry keeps its place in the order, so an identifier is listed once however
    // often it is added.
    if (!m_entries.contains(entry.asset.localIdentifier))
        m_order.append(entry.asset.localIdentifier);
    Entry added = entry;
    // Like a real library, every asset added (or replaced) gets the next number unless the test set one.
    if (added.asset.librarySequence <= 0)
        added.asset.librarySequence = ++m_lastSequence;
    m_entries.insert(entry.asset.localIdentifier, added);
}

// The stored picture is 96 × 72 whatever `pixelSize` says; that size goes into the asset's
// metadata alone. The returned reference is the stored entry, not the local copy, so a test can go
// on to script its delivery, resources or movie.
FakePhotoLibrary::Entry& FakePhotoLibrary::addPhoto(const QString& id, std::optional<QDateTime> created, int gray,
                                                    QSize pixelSize)
{
    Entry e;
    e.asset.localIdentifier = id;
    e.asset.mediaType = PhotoAssetMediaType::image;
    e.asset.creationDate = created;
    e.asset.pixelWidth = pixelSize.width();
    e.asset.pixelHeight = pixelSize.height();
    e.image = QImage(96, 72, QImage::Format_RGB32);
    e.image.fill(QColor(gray, gray, gray));
    add(e);
    return entry(id);
}

FakePhotoLibrary::Entry& FakePhotoLibrary::addVideo(const QString& id, std::optional<QDateTime> created,
                                                    double duration)
{
    Entry e;
    e.asset.localIdentifier = id;
    e.asset.mediaType = PhotoAssetMediaType::video;
    e.asset.creationDate = created;
    e.asset.pixelWidth = 1920;
    e.asset.pixelHeight = 1080;
    e.asset.duration = duration;
    e.image = QImage(96, 54, QImage::Format_RGB32);
    e.image.fill(Qt::darkBlue);
    // The path is made up from the identifier ("clip" gives /fake/clip.mov) and no file is written
    // there, so it serves for comparing URLs.
    e.movie = QUrl::fromLocalFile(QStringLiteral("/fake/") + id + QStringLiteral(".mov"));
    add(e);
    return entry(id);
}

FakePhotoLibrary::Entry& FakePhotoLibrary::entry(const QString& id)
{
    std::lock_guard lock(m_mutex);
    // An unknown identifier creates a default entry here. It is not in m_order, so a fetch by
    // media type does not list it.
    return m_entries[id];
}

// Albums may go on naming the removed identifier; fetching by identifier skips those it can't
// find.
void FakePhotoLibrary::remove(const QString& id)
{
    std::lock_guard lock(m_mutex);
    m_entries.remove(id);
    m_order.removeAll(id);
}

// Passing nullopt makes the album unavailable, while an empty list makes it available with nothing
// in it.
void FakePhotoLibrary::setAlbum(PhotoSmartAlbum album, std::optional<QStringList> ids)
{
    std::lock_guard lock(m_mutex);
    m_albums.insert(album, std::move(ids));
}

QList<FakePhotoLibrary::Request> FakePhotoLibrary::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QList<PhotoImageRequestID> FakePhotoLibrary::cancelledRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void FakePhotoLibrary::waitForDeliveries()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        // Swapping the threads out lets the joins run without the mutex, which a handler needs
        // when it calls back into the library. It covers the deliveries started before this point.
        // A handler on a delivery thread must not call this, as it would wait for itself.
        threads.swap(m_threads);
    }
    for (std::thread& thread : threads)
        thread.join();
}

// Callers must have released the mutex: the threaded branch locks it, and in caller mode the
// handler may use the library again. In caller mode the handler also finishes before the request
// method returns, so a caller doesn't yet have its request ID. In threaded mode each piece of work
// gets its own thread, with no order between them.
void FakePhotoLibrary::run(std::function<void()> work)
{
    if (m_thread == Thread::caller) {
        work();
        return;
    }
    std::lock_guard lock(m_mutex);
    m_threads.emplace_back(std::move(work));
}

void FakePhotoLibrary::requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler)
{
    ++m_accessRequests;
    // The scripted answer applies to an undecided status; once decided, further requests repeat
    // the same status.
    if (m_status == PhotoAuthorizationStatus::notDetermined)
        m_status = m_requestAnswer;
    const PhotoAuthorizationStatus status = m_status;
    run([handler, status] { handler(status); });
}

QList<PhotoAsset> FakePhotoLibrary::ordered(QList<PhotoAsset> assets, const PhotoFetchOptions& options) const
{
    // The limit is inclusive, and assets without a creation date are dropped as soon as a limit is
    // set.
    if (options.createdSince) {
        assets.removeIf(
            [&](const PhotoAsset& a) { return !a.creationDate || *a.creationDate < *options.createdSince; });
    }
    // Undated assets go last, and the stable sort keeps equal dates and undated assets in their
    // incoming order: 3 May, undated, 5 May becomes 5 May, 3 May, undated.
    if (options.newestFirst) {
        std::stable_sort(assets.begin(), assets.end(), [](const PhotoAsset& a, const PhotoAsset& b) {
            if (!a.creationDate || !b.creationDate)
                return a.creationDate.has_value() && !b.creationDate.has_value();
            return *a.creationDate > *b.creationDate;
        });
    }
    return assets;
}

QList<PhotoAsset> FakePhotoLibrary::fetchAssets(std::optional<PhotoAssetMediaType> mediaType,
                                                const PhotoFetchOptions& options) const
{
    if (!visible())
        return {};
    QList<PhotoAsset> assets;
    {
        std::lock_guard lock(m_mutex);
        for (const QString& id : m_order) {
            const PhotoAsset& asset = m_entries[id].asset;
            if (!mediaType || asset.mediaType == *mediaType)
                assets.append(asset);
        }
    }
    return ordered(assets, options);
}

// Results follow the order of the identifiers passed in, skipping unknown ones and repeats: b, x,
// b, a with x unknown gives b, a.
QList<PhotoAsset> FakePhotoLibrary::fetchAssets(const QStringList& localIdentifiers) const
{
    if (!visible())
        return {};
    std::lock_guard lock(m_mutex);
    QList<PhotoAsset> assets;
    for (const QString& id : localIdentifiers) {
        const auto it = m_entries.constFind(id);
        if (it != m_entries.constEnd() && std::none_of(assets.cbegin(), assets.cend(), [&](const PhotoAsset& a) {
                return a.localIdentifier == id;
            }))
            assets.append(it->asset);
    }
    return assets;
}

std::optional<QList<PhotoAsset>> FakePhotoLibrary::fetchSmartAlbumAssets(PhotoSmartAlbum album,
                                                                         const PhotoFetchOptions& options) const
{
    std::optional<QStringList> ids;
    {
        std::lock_guard lock(m_mutex);
        ids = m_albums.value(album);
    }
    // Checked before visibility, so an unavailable album gives nullopt even when the library is
    // hidden, whereas an available one then gives an empty list.
    if (!ids)
        return std::nullopt;
    if (!visible())
        return QList<PhotoAsset>();
    return ordered(fetchAssets(*ids), options);
}

QList<PhotoAssetResource> FakePhotoLibrary::resources(const PhotoAsset& asset) const
{
    std::lock_guard lock(m_mutex);
    return m_entries.value(asset.localIdentifier).resources;
}

void FakePhotoLibrary::writeResource(const PhotoAsset& asset, const PhotoAssetResource& resource,
                                     const QString& destination)
{
    QString source;
    bool fails = false;
    {
        std::lock_guard lock(m_mutex);
        const Entry entry = m_entries.value(asset.localIdentifier);
        // Files are looked up by original file name, so two resources of one asset with the same
        // name share a source.
        source = entry.resourceFiles.value(resource.originalFilename);
        fails = entry.failingWrites.contains(resource.originalFilename);
    }
    if (source.isEmpty() || fails)
        throw PhotoLibraryError(QStringLiteral("scripted write failure: ") + resource.originalFilename);
    // Copy errors are rethrown as PhotoLibraryError, so callers meet one error type for scripted
    // and real failures alike.
    try {
        SteadyFileReader::copyFile(source, destination);
    } catch (const std::exception&) {
        throw PhotoLibraryError(QStringLiteral("copy failed: ") + resource.originalFilename);
    }
}

PhotoImageRequestID FakePhotoLibrary::requestImage(const PhotoAsset& asset, const QSize& targetSize,
                                                   PhotoImageContentMode contentMode,
                                                   const PhotoImageRequestOptions& options,
                                                   std::function<void(const PhotoImageResult&)> handler)
{
    // Works on a copy of the entry, so removing or changing the asset later does not affect a
    // delivery under way. Requests for unknown assets are logged too and end with the noImage
    // error.
    Entry entry;
    bool known = false;
    PhotoImageRequestID id = 0;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextID++;
        m_requests.append({id, asset.localIdentifier, targetSize, contentMode, options, false});
        const auto it = m_entries.constFind(asset.localIdentifier);
        known = it != m_entries.constEnd();
        if (known)
            entry = *it;
    }
    const Delivery delivery = known ? entry.delivery : Delivery::noImage;
    // The handler is parked instead of run; cancelImageRequest() is what calls it.
    if (delivery == Delivery::onlyWhenCancelled) {
        std::lock_guard lock(m_mutex);
        m_pendingUntilCancel.insert(id, handler);
        return id;
    }
    run([handler, delivery, image = entry.image] {
        PhotoImageResult result;
        switch (delivery) {
        case Delivery::degradedThenFinal: {
            PhotoImageResult degraded;
            // Squeezed to 8 × 8 without keeping proportions, so a test can tell the preview from
            // the final image by size.
            degraded.image = image.scaled(8, 8);
            degraded.isDegraded = true;
            handler(degraded);
            result.image = image;
            handler(result);
            break;
        }
        case Delivery::twoFinals: {
            result.image = image;
            handler(result);
            PhotoImageResult second;
            // The second image has the size of the first but is entirely red, which shows whether
            // a caller used the first or the second result.
            second.image = image.mirrored(true, false);
            second.image.fill(Qt::red);
            handler(second);
            break;
        }
        case Delivery::noImage:
            result.error = QStringLiteral("not available without network access");
            handler(result);
            break;
        case Delivery::final:
        case Delivery::onlyWhenCancelled:
            result.image = image;
            handler(result);
            break;
        }
    });
    return id;
}

void FakePhotoLibrary::cancelImageRequest(PhotoImageRequestID requestID)
{
    std::function<void(const PhotoImageResult&)> pending;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled.append(requestID);
        for (Request& request : m_requests)
            if (request.id == requestID)
                request.cancelled = true;
        // Taking the handler out of the map means a repeated cancel is logged again but calls
        // nothing. For requests that were not parked this yields an empty function, and their
        // delivery goes ahead despite the cancel.
        pending = m_pendingUntilCancel.take(requestID);
    }
    if (pending) {
        PhotoImageResult result;
        result.isCancelled = true;
        run([pending, result] { pending(result); });
    }
}

void FakePhotoLibrary::requestPlayerItem(const PhotoAsset& asset,
                                         std::function<void(const PhotoPlayerItemResult&)> handler)
{
    QUrl movie;
    {
        std::lock_guard lock(m_mutex);
        movie = m_entries.value(asset.localIdentifier).movie;
    }
    PhotoPlayerItemResult result;
    // The movie comes from the stored entry, but the media type is read from the asset the caller
    // passed.
    if (movie.isEmpty() || asset.mediaType != PhotoAssetMediaType::video)
        result.error = QStringLiteral("no movie");
    else
        result.url = movie;
    run([handler, result] { handler(result); });
}

void FakePhotoLibrary::requestLivePhoto(const PhotoAsset& asset, const QSize&,
                                        std::function<void(const std::optional<PhotoLivePhoto>&)> handler)
{
    Entry entry;
    {
        std::lock_guard lock(m_mutex);
        entry = m_entries.value(asset.localIdentifier);
    }
    std::optional<PhotoLivePhoto> live;
    // Needs both a stored asset that counts as a live photo and a movie; otherwise the handler
    // receives nullopt.
    if (entry.asset.isLivePhoto() && !entry.movie.isEmpty())
        live = PhotoLivePhoto{entry.image, entry.movie};
    run([handler, live] { handler(live); });
}

void FakePhotoLibrary::deleteAssets(const QList<PhotoAsset>& assets,
                                    std::function<void(bool, const std::optional<PhotoLibraryError>&)> completion)
{
    QStringList ids;
    for (const PhotoAsset& asset : assets)
        ids.append(asset.localIdentifier);
    {
        std::lock_guard lock(m_mutex);
        // Logged before the outcome is chosen, so refused deletions are recorded as well.
        m_deletionCalls.append(ids);
    }
    switch (m_deletionOutcome) {
    case DeletionOutcome::success:
        // Entries go before the completion runs, so a fetch made inside it no longer finds them.
        // Both failure outcomes leave the library unchanged.
        for (const QString& id : ids)
            remove(id);
        run([completion] { completion(true, std::nullopt); });
        break;
    case DeletionOutcome::failureWithError:
        run([completion] { completion(false, PhotoLibraryError(QStringLiteral("The user declined."))); });
        break;
    case DeletionOutcome::failureWithoutError:
        run([completion] { completion(false, std::nullopt); });
        break;
    }
}
