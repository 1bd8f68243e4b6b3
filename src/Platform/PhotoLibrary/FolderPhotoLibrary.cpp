/*
 * Serves a folder of pictures and movies as a photo library. A walk through PhotoLibraryIndex
 * builds a Snapshot and installs it under m_snapshotMutex; fetches hold a shared pointer to it, so
 * a newer listing never alters one in use. Walks run one at a time under m_refreshMutex, which is
 * taken before m_snapshotMutex, never after it. m_changes counts the moves made by the program, so
 * that a walk overlapping one can be discarded. Images are decoded on m_decoders, and asset ids
 * passed in are looked up in the current listing before a file is touched.
 */
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"

#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeleted.h"
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeletedAlbum.h"
#include "Platform/PhotoLibrary/PhotoLibrarySaver.h"
#include "Platform/PhotoLibrary/PhotoLibraryWatch.h"
#include "Platform/PhotoLibrary/PhotoThumbnailCache.h"
#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileOperations.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/SettingsStore.h"
#include "Core/Services/SteadyFileReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>

namespace {

const QString kAccessKey = QStringLiteral("photo-library.access");
const QString kFolderKey = QStringLiteral("photo-library.folder");
const QString kAuthorized = QStringLiteral("authorized");
const QString kDenied = QStringLiteral("denied");

// How long a listing of the folder is trusted before a fetch walks the folder again.
constexpr qint64 kListingLifetimeMs = 3000;
// An open screen's checks wait this many times as long as the last walk took, so a large
// library is not walked over and over while a screen merely stands open.
constexpr qint64 kWalkIdleFactor = 10;

// Guards promptSlot. Both are function-local statics, built on first use, so a prompt can be set
// even while other globals are still being initialised.
std::mutex& promptMutex()
{
    static std::mutex mutex;
    return mutex;
}

PhotoLibraryAccessPrompt& promptSlot()
{
    static PhotoLibraryAccessPrompt prompt;
    return prompt;
}

// Listing a directory needs its read permission, and opening the files inside needs its execute
// permission, so a folder with only one of them does not count.
bool isReadableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isReadable() && info.isExecutable();
}

// Looks only at the part after the last dot, in any case: "IMG_1.JPG.XMP" is a sidecar,
// "IMG_1.xmp.jpg" is not. deleteAssets relies on this to leave alone a picture or movie that
// merely shares a base name.
bool isSidecarName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == u"xmp" || suffix == u"aae" || suffix == u"json";
}

PhotoAsset toPhotoAsset(const PhotoLibraryAsset& entry)
{
    PhotoAsset asset;
    asset.localIdentifier = entry.id;
    asset.mediaType = entry.kind == PhotoMediaKind::video ? PhotoAssetMediaType::video : PhotoAssetMediaType::image;
    if (entry.isScreenshot)
        asset.mediaSubtypes |= PhotoAssetMediaSubtype::photoScreenshot;
    // A Live Photo stays an image; its movie shows up only as this subtype and as a second entry
    // in resources().
    if (!entry.pairedMovieRelativePath.isEmpty())
        asset.mediaSubtypes |= PhotoAssetMediaSubtype::photoLive;
    if (entry.creationDate.isValid())
        asset.creationDate = entry.creationDate;
    asset.creationDateSource = entry.dateSource;
    // deleteAssets compares this number with the listing of that moment to notice a file that
    // changed after the asset was handed out.
    asset.librarySequence = entry.sequence;
    asset.pixelWidth = entry.pixelWidth;
    asset.pixelHeight = entry.pixelHeight;
    asset.duration = entry.durationSeconds.value_or(0.0);
    if (!entry.burstId.isEmpty())
        asset.burstIdentifier = entry.burstId;
    return asset;
}

// Without a date limit undated entries pass; with one they are left out, because they cannot be
// shown to be recent enough. The limit itself is included.
bool matchesOptions(const PhotoLibraryAsset& entry, const PhotoFetchOptions& options)
{
    if (!options.createdSince)
        return true;
    return entry.creationDate.isValid() && entry.creationDate >= *options.createdSince;
}

} // namespace

// One finished listing of the folder. Once it is in m_snapshot it is not modified; a change
// installs a new object instead, which is what lets readers use theirs without holding a lock.
struct FolderPhotoLibrary::Snapshot {
    QString folder;
    // The folder the walk listed: a deletion moves files only while the path still opens it.
    ScannedFileIdentity folderIdentity;
    QList<PhotoLibraryAsset> assets; // newest first, undated last
    // Position of each asset in `assets`. The two must be built together, since find() uses the
    // position without checking it.
    QHash<QString, qsizetype> byId;

    // The pointer leads into `assets`, so it is valid only while the caller holds the snapshot.
    // Null for an unknown id.
    const PhotoLibraryAsset* find(const QString& id) const
    {
        const auto it = byId.constFind(id);
        return it == byId.constEnd() ? nullptr : &assets[*it];
    }
    QString absolute(const QString& relativePath) const { return PhotoLibraryIndex::resolve(folder, relativePath); }
    // Whether both list the same files in the same state: a file that came, went or changed
    // has a new id or sequence number.
    bool listsTheSameAs(const Snapshot& other) const
    {
        // Equal sizes make the index loop below valid for both lists. Entries are compared
        // position by position, so a changed order counts as a difference too.
        if (folder != other.folder || assets.size() != other.assets.size())
            return false;
        for (qsizetype i = 0; i < assets.size(); ++i)
            if (assets[i].id != other.assets[i].id || assets[i].sequence != other.assets[i].sequence)
                return false;
        return true;
    }
};

// Shared by m_requests and the decoding task, so it lives until the last of them lets go.
// Cancelling and decoding may finish at the same moment on different threads; `delivered` decides
// which of them calls the handler.
struct FolderPhotoLibrary::ImageRequest {
    std::function<void(const PhotoImageResult&)> handler;
    // Read once, before decoding starts. A later cancel does not interrupt the decoder, but its
    // result is then dropped by deliver().
    std::atomic_bool cancelled{false};
    std::atomic_bool delivered{false};
};

namespace {
// The folder-backed library is the default one, from the moment this library is loaded.
const bool g_folderLibraryIsDefault = [] {
    // The bool exists only so that its initialiser runs this call at load time. Each call of the
    // factory makes a separate library with default options.
    PhotoLibrary::setDefaultFactory(
        []() -> std::shared_ptr<PhotoLibrary> { return std::make_shared<FolderPhotoLibrary>(); });
    return true;
}();
} // namespace

FolderPhotoLibrary::FolderPhotoLibrary() : FolderPhotoLibrary(Options{}) {}

FolderPhotoLibrary::FolderPhotoLibrary(Options options) : m_options(std::move(options))
{
    if (m_options.databasePath.isEmpty())
        m_options.databasePath = PhotoLibraryIndex::defaultDatabasePath();
    m_cache = std::make_unique<PhotoThumbnailCache>(m_options.thumbnailCacheFolder.isEmpty()
                                                        ? PhotoThumbnailCache::defaultFolder()
                                                        : m_options.thumbnailCacheFolder);
    // Decoding is disk- and CPU-bound; a few threads keep lists fed without starving the rest.
    m_decoders.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
    // Walks are serialised by m_refreshMutex anyway, so a second thread here could only wait.
    m_refresher.setMaxThreadCount(1);
}

FolderPhotoLibrary::~FolderPhotoLibrary()
{
    // Decodes still in the queue are dropped without calling their handlers. Running decodes and
    // walks use this object's members, so both pools must be idle before those members are
    // destroyed.
    m_decoders.clear();
    m_decoders.waitForDone();
    m_refresher.waitForDone();
}

void FolderPhotoLibrary::setAccessPrompt(PhotoLibraryAccessPrompt prompt)
{
    std::lock_guard lock(promptMutex());
    promptSlot() = std::move(prompt);
}

SettingsStore& FolderPhotoLibrary::settings() const
{
    return m_options.settings ? *m_options.settings : SettingsStore::shared();
}

// Worked out anew on each call, so a changed setting is noticed by the next fetch. The result is
// absolute and cleaned because snapshots are matched to the folder by comparing strings:
// "/a/b/../c/" and "/a/c" must come out the same.
QString FolderPhotoLibrary::libraryFolder() const
{
    const QString folder =
        m_options.libraryFolder.isEmpty() ? PhotoLibrarySaver::libraryFolder(settings()) : m_options.libraryFolder;
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// Combines the stored answer with the present state of the folder. A granted library whose folder
// is missing or unreadable reports denied, and reports authorized again once the folder is back,
// without a new question.
PhotoAuthorizationStatus FolderPhotoLibrary::authorizationStatus() const
{
    const QString folder = libraryFolder();
    // A folder named by the environment needs no question, only to exist.
    if (m_options.libraryFolder.isEmpty() && !qEnvironmentVariable("TOLVANE_PHOTO_LIBRARY").isEmpty())
        return isReadableFolder(folder) ? PhotoAuthorizationStatus::authorized : PhotoAuthorizationStatus::denied;
    const QString answer = settings().string(kAccessKey);
    if (answer == kDenied)
        return PhotoAuthorizationStatus::denied;
    if (answer == kAuthorized)
        return isReadableFolder(folder) ? PhotoAuthorizationStatus::authorized : PhotoAuthorizationStatus::denied;
    // No stored answer, or one that is neither of the two known words, leaves the question open.
    return PhotoAuthorizationStatus::notDetermined;
}

bool FolderPhotoLibrary::hasAccess() const
{
    return PhotoAuthorizationStatuses::grantsAccess(authorizationStatus());
}

// Asks the user through the installed prompt and records the answer. The handler is called
// directly when there is nothing to ask, otherwise from whichever thread the prompt replies on.
void FolderPhotoLibrary::requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler)
{
    const PhotoAuthorizationStatus status = authorizationStatus();
    PhotoLibraryAccessPrompt prompt;
    {
        // Only the copy is made under the lock. The prompt itself runs later without it, so it may
        // call setAccessPrompt without a deadlock.
        std::lock_guard lock(promptMutex());
        prompt = promptSlot();
    }
    QCoreApplication* app = QCoreApplication::instance();
    // Without a prompt or an application object nobody can be asked, so the handler may receive
    // notDetermined here.
    if (status != PhotoAuthorizationStatus::notDetermined || !prompt || !app) {
        handler(status);
        return;
    }
    // The answer may come twice from a careless prompt, or from a dialog closed after its
    // button: only the first one counts.
    auto answered = std::make_shared<std::atomic_bool>(false);
    // Holds `this` together with a weak pointer to m_lifetime, because a dialog can stay open
    // longer than the library exists; `this` is used only after that pointer has been checked.
    auto answer = [this, lifetime = std::weak_ptr<int>(m_lifetime), handler,
                   answered](const PhotoLibraryAccessAnswer& reply) {
        if (answered->exchange(true))
            return;
        if (lifetime.expired()) {
            // The library was replaced while the question was open: nothing to record here.
            handler(PhotoAuthorizationStatus::notDetermined);
            return;
        }
        // Granting access to a folder that cannot be read is stored as a denial.
        if (reply.granted && isReadableFolder(reply.folder)) {
            // A folder fixed by the options takes precedence in libraryFolder(), so the chosen one
            // is not written to the settings in that case.
            if (m_options.libraryFolder.isEmpty())
                settings().setString(kFolderKey, QDir::cleanPath(QDir(reply.folder).absolutePath()));
            settings().setString(kAccessKey, kAuthorized);
        } else {
            settings().setString(kAccessKey, kDenied);
        }
        {
            // The old listing may belong to another folder or to a time without access. With none
            // left, the next fetch has to walk the folder before it returns.
            std::lock_guard lock(m_snapshotMutex);
            m_snapshot.reset();
        }
        // Read back rather than taken from the reply, since the environment variable can overrule
        // the stored answer.
        handler(authorizationStatus());
    };
    const QString proposed = libraryFolder();
    // Runs the prompt on the application's thread: at once when already there, otherwise queued,
    // in which case this method returns before the question appears.
    QMetaObject::invokeMethod(
        app, [prompt, proposed, answer] { prompt(proposed, answer); }, Qt::AutoConnection);
}

void FolderPhotoLibrary::refresh()
{
    std::lock_guard refreshLock(m_refreshMutex);
    refreshLocked();
}

// Walks the folder and installs the result. The caller must hold m_refreshMutex and must not hold
// m_snapshotMutex, which is locked here.
void FolderPhotoLibrary::refreshLocked() const
{
    // Must be read before the walk begins. If it is 4 here and a deletion raises it to 5 during
    // the walk, the comparison below fails and the result is not installed over an existing
    // listing.
    const quint64 changesAtStart = m_changes.load();
    QElapsedTimer walk;
    walk.start();
    auto next = std::make_shared<Snapshot>();
    next->folder = libraryFolder();
    struct stat folderStatus {};
    const QByteArray nativeFolder = QFile::encodeName(next->folder);
    // When the folder cannot be examined, the identity keeps its default value.
    if (::stat(nativeFolder.constData(), &folderStatus) == 0)
        next->folderIdentity = ScannedFileIdentity::fromStat(nativeFolder, folderStatus);
    // Without access the listing stays empty but is still installed, so assets of a library that
    // was readable before disappear from it.
    if (hasAccess()) {
        PhotoLibraryIndex index(m_options.databasePath, next->folder);
        index.refresh();
        next->assets = index.assets();
        next->byId.reserve(next->assets.size());
        for (qsizetype i = 0; i < next->assets.size(); ++i)
            next->byId.insert(next->assets[i].id, i);
    }
    m_lastWalkMs.store(walk.elapsed());
    bool changed = false;
    {
        std::lock_guard lock(m_snapshotMutex);
        // With no older listing the result is installed in spite of the overlap, because readers
        // would otherwise have nothing to show.
        if (m_changes.load() != changesAtStart && m_snapshot) {
            // The walk may have seen files the program moved meanwhile; read again next time.
            m_refreshedAt.invalidate();
            return;
        }
        // The first listing is not announced as a change; there was nothing before it that a
        // screen could be showing.
        changed = m_snapshot && !m_snapshot->listsTheSameAs(*next);
        m_snapshot = std::move(next);
        m_refreshedAt.start();
    }
    // Outside the lock: whoever hears it may fetch at once.
    if (changed)
        PhotoLibraryWatch::announce();
}

// Meant to be called repeatedly by an open screen: it returns without waiting for a walk, and a
// difference found later is announced by refreshLocked.
void FolderPhotoLibrary::checkForChanges()
{
    if (!hasAccess())
        return;
    {
        std::lock_guard lock(m_snapshotMutex);
        // A last walk of 200 ms gives 2000, so the 3000 ms minimum applies; one of 2 s makes the
        // checks wait 20 s.
        const qint64 wait = std::max(kListingLifetimeMs, kWalkIdleFactor * m_lastWalkMs.load());
        if (m_snapshot && m_snapshot->folder == libraryFolder() && m_refreshedAt.isValid()
            && m_refreshedAt.elapsed() < wait)
            return;
    }
    refreshInBackground();
}

void FolderPhotoLibrary::refreshInBackground() const
{
    // The flag stays set from here until the walk has ended, so a burst of calls starts one walk
    // and the rest return at once.
    if (m_refreshing.exchange(true))
        return;
    // Capturing `this` relies on the destructor, which waits for this pool.
    m_refresher.start([this] {
        {
            std::lock_guard refreshLock(m_refreshMutex);
            refreshLocked();
        }
        m_refreshing.store(false);
    });
}

// Separates two cases. With no listing for the current folder the caller has to wait for a walk;
// with one that is merely old the caller goes on with it while a walk runs in the background.
void FolderPhotoLibrary::refreshIfStale() const
{
    bool walkNow = false;
    bool walkSoon = false;
    {
        std::lock_guard lock(m_snapshotMutex);
        // The folder is compared as well, so choosing another one never serves the files of the
        // previous one.
        if (!m_snapshot || m_snapshot->folder != libraryFolder())
            walkNow = true;
        else if (!m_refreshedAt.isValid() || m_refreshedAt.elapsed() >= kListingLifetimeMs)
            walkSoon = true;
    }
    if (walkNow) {
        std::lock_guard refreshLock(m_refreshMutex);
        {
            // Another thread may have walked the folder while this one waited.
            std::lock_guard lock(m_snapshotMutex);
            if (m_snapshot && m_snapshot->folder == libraryFolder())
                return;
        }
        // m_snapshotMutex has been released by now, as refreshLocked locks it itself.
        refreshLocked();
        return;
    }
    if (walkSoon)
        refreshInBackground();
}

// Gives the listing a fetch works on, never null. The caller must keep the pointer for as long as
// it uses entries found in it.
std::shared_ptr<const FolderPhotoLibrary::Snapshot> FolderPhotoLibrary::snapshot() const
{
    // Checked on each call, so withdrawn access takes effect even while an older listing is still
    // stored.
    if (!hasAccess())
        return std::make_shared<Snapshot>();
    refreshIfStale();
    std::lock_guard lock(m_snapshotMutex);
    // requestAuthorization may reset the snapshot between the refresh and this lock, hence the
    // empty fallback.
    return m_snapshot ? m_snapshot : std::make_shared<Snapshot>();
}

QList<PhotoAsset> FolderPhotoLibrary::fetchAssets(std::optional<PhotoAssetMediaType> mediaType,
                                                  const PhotoFetchOptions& options) const
{
    const auto listing = snapshot();
    QList<PhotoAsset> result;
    result.reserve(listing->assets.size());
    for (const PhotoLibraryAsset& entry : listing->assets) {
        PhotoAsset asset = toPhotoAsset(entry);
        // No media type means both images and videos.
        if ((!mediaType || asset.mediaType == *mediaType) && matchesOptions(entry, options))
            result.append(std::move(asset));
    }
    // The listing is newest first already; an unsorted fetch keeps the listing's order too.
    return result;
}

// Follows the order of the given ids, not the dates. Repeated ids count once and unknown ones are
// skipped: b, a, b, x with x unknown gives b, a.
QList<PhotoAsset> FolderPhotoLibrary::fetchAssets(const QStringList& localIdentifiers) const
{
    const auto listing = snapshot();
    QList<PhotoAsset> result;
    QSet<QString> seen;
    for (const QString& id : localIdentifiers) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        if (const PhotoLibraryAsset* entry = listing->find(id))
            result.append(toPhotoAsset(*entry));
    }
    return result;
}

std::optional<QList<PhotoAsset>> FolderPhotoLibrary::fetchSmartAlbumAssets(PhotoSmartAlbum album,
                                                                           const PhotoFetchOptions& options) const
{
    const auto listing = snapshot();
    QList<PhotoAsset> result;
    for (const PhotoLibraryAsset& entry : listing->assets) {
        bool member = false;
        switch (album) {
        case PhotoSmartAlbum::selfPortraits:
            member = entry.isSelfPortrait;
            break;
        // The flag alone is not enough here or for screen recordings: the kind must match too, so
        // a video marked as a screenshot is left out.
        case PhotoSmartAlbum::screenshots:
            member = entry.isScreenshot && entry.kind == PhotoMediaKind::photo;
            break;
        case PhotoSmartAlbum::screenRecordings:
            member = entry.isScreenRecording && entry.kind == PhotoMediaKind::video;
            break;
        }
        if (member && matchesOptions(entry, options))
            result.append(toPhotoAsset(entry));
    }
    // The three albums always exist, empty or not, as they do in a camera's library.
    return result;
}

// Lists the asset's own file first and then a Live Photo's movie. Only file names are given,
// without folders; writeResource checks them again. An asset that is no longer listed has no
// resources.
QList<PhotoAssetResource> FolderPhotoLibrary::resources(const PhotoAsset& asset) const
{
    const auto listing = snapshot();
    const PhotoLibraryAsset* entry = listing->find(asset.localIdentifier);
    if (!entry)
        return {};
    QList<PhotoAssetResource> list;
    const bool video = entry->kind == PhotoMediaKind::video;
    list.append({video ? PhotoAssetResourceType::video : PhotoAssetResourceType::photo,
                 QFileInfo(entry->relativePath).fileName(), entry->byteSize});
    if (!entry->pairedMovieRelativePath.isEmpty())
        list.append({PhotoAssetResourceType::pairedVideo, QFileInfo(entry->pairedMovieRelativePath).fileName(),
                     entry->pairedMovieByteSize});
    return list;
}

void FolderPhotoLibrary::writeResource(const PhotoAsset& asset, const PhotoAssetResource& resource,
                                       const QString& destination)
{
    const auto listing = snapshot();
    const PhotoLibraryAsset* entry = listing->find(asset.localIdentifier);
    const bool pairedMovie = resource.type == PhotoAssetResourceType::pairedVideo;
    // Empty both for an asset that is gone and for a paired movie that no longer exists in the
    // listing; the check below turns either into the same error.
    const QString relative = !entry ? QString() : pairedMovie ? entry->pairedMovieRelativePath : entry->relativePath;
    // The name must still match the one resources() gave out, so a file that has taken the asset's
    // place under another name is not copied instead.
    if (relative.isEmpty() || QFileInfo(relative).fileName() != resource.originalFilename)
        throw PhotoLibraryError(
            AppLocalization::format(QStringLiteral("photo-library.error.no-such-file"), {resource.originalFilename}));
    // Read where it lies in the library; a file that went since the listing fails here.
    const QString source = listing->absolute(relative);
    // Callers see one error type: both kinds of failure are turned into PhotoLibraryError, a file
    // system one with the file's name added.
    try {
        SteadyFileReader::copyFile(source, destination, resource.originalFilename);
    } catch (const FileSystemError& e) {
        throw PhotoLibraryError(FileSystemError::describe(e.errorNumber()) + QStringLiteral(": ")
                                + resource.originalFilename);
    } catch (const ProcessingError& e) {
        throw PhotoLibraryError(e.errorDescription());
    }
}

// Empty for an unknown id. The path comes from the listing and is not checked on disk, so the file
// may be gone by the time it is opened.
QString FolderPhotoLibrary::filePath(const QString& localIdentifier) const
{
    const auto listing = snapshot();
    const PhotoLibraryAsset* entry = listing->find(localIdentifier);
    return entry ? listing->absolute(entry->relativePath) : QString();
}

// The exchange lets exactly one caller through. The handler runs on that caller's thread, a
// decoder thread or the cancelling one, and with m_requestsMutex free, so it may cancel or start
// other requests.
void FolderPhotoLibrary::deliver(const std::shared_ptr<ImageRequest>& request, const PhotoImageResult& result)
{
    if (request->delivered.exchange(true))
        return;
    request->handler(result);
}

PhotoImageRequestID FolderPhotoLibrary::requestImage(const PhotoAsset& asset, const QSize& targetSize,
                                                     PhotoImageContentMode contentMode,
                                                     const PhotoImageRequestOptions& options,
                                                     std::function<void(const PhotoImageResult&)> handler)
{
    auto request = std::make_shared<ImageRequest>();
    request->handler = std::move(handler);
    PhotoImageRequestID id = m_nextRequestID.fetch_add(1);
    if (id <= 0) { // wrapped after two thousand million requests
        m_nextRequestID.store(2);
        id = 1;
    }
    {
        // Entered before the task is queued. Otherwise a fast task could remove its id before it
        // was inserted, and the entry would stay in the map for good.
        std::lock_guard lock(m_requestsMutex);
        m_requests.insert(id, request);
    }
    const auto listing = snapshot();
    const PhotoLibraryAsset* found = listing->find(asset.localIdentifier);
    // A copy, because the pointer leads into a listing this method releases on return, while the
    // task may run much later.
    std::optional<PhotoLibraryAsset> entry = found ? std::optional(*found) : std::nullopt;
    const QString path = entry ? listing->absolute(entry->relativePath) : QString();

    // Starts at once if a thread is free, so the handler may be called before the caller has
    // received the id.
    m_decoders.start([this, id, request, entry, path, targetSize, contentMode, keep = options.keepsRendering] {
        PhotoImageResult result;
        if (request->cancelled.load()) {
            result.isCancelled = true;
        } else if (!entry || path.isEmpty()) {
            result.error.emplace(AppLocalization::string(QStringLiteral("photo-library.error.photo-gone")));
        } else {
            // Modification time and size are part of the key, so an edited file does not match the
            // thumbnail of its earlier state.
            const PhotoThumbnailKey key{entry->id, targetSize, contentMode, entry->modifiedMs, entry->byteSize};
            const std::optional<QImage> image =
                m_cache->thumbnail(key, path, entry->kind == PhotoMediaKind::video, keep);
            if (image)
                result.image = *image;
            else
                result.error.emplace(AppLocalization::format(QStringLiteral("photo-library.error.unreadable"), {path}));
        }
        deliver(request, result);
        // Removed only after delivery. A cancel that arrives while the handler runs still finds
        // the request, but deliver() keeps it from calling the handler twice.
        std::lock_guard lock(m_requestsMutex);
        m_requests.remove(id);
    });
    return id;
}

// Calls the handler with a cancelled result on the calling thread, before returning. An id that is
// unknown or already finished is ignored.
void FolderPhotoLibrary::cancelImageRequest(PhotoImageRequestID requestID)
{
    std::shared_ptr<ImageRequest> request;
    {
        std::lock_guard lock(m_requestsMutex);
        request = m_requests.value(requestID);
    }
    if (!request)
        return;
    // Set before delivering, so a task that has not started yet skips the decoding.
    request->cancelled.store(true);
    PhotoImageResult result;
    result.isCancelled = true;
    deliver(request, result);
}

// Also waits for Live Photo tasks, which share the pool, but not for background walks. Calling it
// from a handler on a decoder thread would make that thread wait for itself.
void FolderPhotoLibrary::waitForRequests()
{
    m_decoders.waitForDone();
}

// Answers before it returns, on the calling thread. The file is checked on disk because the
// listing may be older than its removal.
void FolderPhotoLibrary::requestPlayerItem(const PhotoAsset& asset,
                                           std::function<void(const PhotoPlayerItemResult&)> handler)
{
    const auto listing = snapshot();
    const PhotoLibraryAsset* entry = listing->find(asset.localIdentifier);
    PhotoPlayerItemResult result;
    if (!entry || entry->kind != PhotoMediaKind::video)
        result.error.emplace(AppLocalization::string(QStringLiteral("photo-library.error.video-gone")));
    else if (const QString path = listing->absolute(entry->relativePath); !QFileInfo(path).isFile())
        result.error.emplace(AppLocalization::format(QStringLiteral("photo-library.error.video-missing"), {path}));
    else
        result.url = QUrl::fromLocalFile(path);
    handler(result);
}

void FolderPhotoLibrary::requestLivePhoto(const PhotoAsset& asset, const QSize& targetSize,
                                          std::function<void(const std::optional<PhotoLivePhoto>&)> handler)
{
    const auto listing = snapshot();
    const PhotoLibraryAsset* entry = listing->find(asset.localIdentifier);
    // A plain photo is answered here, on the calling thread; a Live Photo is answered from a
    // decoder thread.
    if (!entry || entry->pairedMovieRelativePath.isEmpty()) {
        handler(std::nullopt);
        return;
    }
    const QString still = listing->absolute(entry->relativePath);
    const QString movie = listing->absolute(entry->pairedMovieRelativePath);
    // Has no request id and so cannot be cancelled. It renders the still directly, without the
    // thumbnail cache, and captures only values, not the library.
    m_decoders.start([still, movie, targetSize, handler] {
        const std::optional<QImage> image =
            PhotoThumbnailRenderer::render(still, false, targetSize, PhotoImageContentMode::aspectFit);
        // Both halves are needed: a still without its movie gives no Live Photo.
        if (!image || !QFileInfo(movie).isFile()) {
            handler(std::nullopt);
            return;
        }
        handler(PhotoLivePhoto{*image, QUrl::fromLocalFile(movie)});
    });
}

// First collects the files of all assets, then moves them in one call. The checks come before the
// first move, so an asset that changed ends the whole deletion with nothing moved. The completion
// is called before this method returns.
void FolderPhotoLibrary::deleteAssets(const QList<PhotoAsset>& assets,
                                      std::function<void(bool, const std::optional<PhotoLibraryError>&)> completion)
{
    if (!hasAccess()) {
        completion(false,
                   PhotoLibraryError(AppLocalization::string(QStringLiteral("photo-library.error.no-write-access"))));
        return;
    }
    const auto listing = snapshot();
    using MovingFile = PhotoLibraryRecentlyDeleted::MovingFile;
    QList<QList<MovingFile>> groups;
    QStringList ids;
    for (const PhotoAsset& asset : assets) {
        const PhotoLibraryAsset* entry = listing->find(asset.localIdentifier);
        // Already gone from the library, which is what the caller wanted, so it does not fail the
        // others.
        if (!entry)
            continue;
        const QString path = listing->absolute(entry->relativePath);
        // A file changed since the asset was handed out has a new sequence number: what the
        // user was shown is no longer there to delete.
        if (asset.librarySequence != entry->sequence) {
            completion(false, PhotoLibraryError(
                                  AppLocalization::format(QStringLiteral("photo-library.error.changed"), {path})));
            return;
        }
        const QString movie =
            entry->pairedMovieRelativePath.isEmpty() ? QString() : listing->absolute(entry->pairedMovieRelativePath);
        // Keeps the identity recorded by the index and replaces only its path with the absolute
        // one. A fresh look at the file here would accept a replacement the user never saw.
        const auto listed = [](const QString& file, ScannedFileIdentity identity) {
            identity.nativePath = QFile::encodeName(file);
            return MovingFile{file, identity};
        };
        // The asset's own files, each as the index saw it: the file and a Live Photo's movie;
        // and the sidecars that describe them, as they are found now. Another movie or picture
        // that merely shares the base name is an asset of its own.
        QList<MovingFile> group{listed(path, entry->identity)};
        QStringList paths{path};
        // `paths` holds what the group already contains, so a sidecar found for both the still and
        // its movie, such as one IMG_1.xmp, is added once.
        const auto addSidecars = [&](const QString& of) {
            for (const QString& file : PhotoLibraryRecentlyDeleted::filesWithSidecars(of)) {
                if (!paths.contains(file) && isSidecarName(file)) {
                    paths.append(file);
                    group.append(PhotoLibraryRecentlyDeleted::asFoundNow(file));
                }
            }
        };
        if (!movie.isEmpty() && QFileInfo::exists(movie)) {
            paths.append(movie);
            group.append(listed(movie, entry->pairedMovieIdentity));
        }
        addSidecars(path);
        if (!movie.isEmpty())
            addSidecars(movie);
        groups.append(group);
        ids.append(entry->id);
    }
    // None of the assets is listed any more, or none was given: there is nothing to do, and that
    // counts as success.
    if (groups.isEmpty()) {
        completion(true, std::nullopt);
        return;
    }
    PhotoLibraryRecentlyDeleted recentlyDeleted(listing->folder);
    // Raised before the first file moves, so a walk already under way can tell at its end that it
    // may have seen files in their old places.
    ++m_changes;
    const PhotoLibraryRecentlyDeleted::Result moved =
        recentlyDeleted.moveToRecentlyDeleted(groups, ids, &listing->folderIdentity);
    // After a failure the listing and the cached thumbnails stay as they were.
    if (!moved.ok) {
        completion(false, PhotoLibraryError(moved.error));
        return;
    }
    // The listing forgets the moved assets at once; the index drops them at its next walk, and
    // a walk that began before the move is not installed (see refreshLocked).
    {
        std::lock_guard lock(m_snapshotMutex);
        // Without a listing there is nothing to trim; the next fetch walks the folder.
        if (m_snapshot) {
            auto next = std::make_shared<Snapshot>();
            next->folder = m_snapshot->folder;
            const QSet<QString> gone(ids.cbegin(), ids.cend());
            for (const PhotoLibraryAsset& entry : m_snapshot->assets) {
                if (!gone.contains(entry.id)) {
                    // The size is read before the append and is therefore the position this entry
                    // is about to get. With a, b, c and b deleted, c is stored at position 1.
                    next->byId.insert(entry.id, next->assets.size());
                    next->assets.append(entry);
                }
            }
            m_snapshot = std::move(next);
        }
    }
    // Done only after the move succeeded, so a failed deletion does not cost the thumbnails of
    // photos that are still there.
    for (const QString& id : ids)
        m_cache->removeAsset(id);
    completion(true, std::nullopt);
}

QUrl FolderPhotoLibrary::recentlyDeletedLocation() const
{
    return PhotoLibraryRecentlyDeleted(libraryFolder()).photosRedirectTarget();
}

// Null without access. The album gets the same index database as this library, and its callback
// does nothing once the library is gone.
std::shared_ptr<PhotoLibraryRecentlyDeletedAlbum> FolderPhotoLibrary::recentlyDeletedAlbum() const
{
    if (!hasAccess())
        return nullptr;
    PhotoLibraryRecentlyDeletedAlbum::Options options;
    options.libraryFolder = libraryFolder();
    options.indexDatabasePath = m_options.databasePath;
    // The album may outlive the library (a page left open while another folder is chosen).
    options.libraryChanged = [this, lifetime = std::weak_ptr<int>(m_lifetime)] {
        if (const std::shared_ptr<int> alive = lifetime.lock())
            filesRestored();
    };
    return std::make_shared<PhotoLibraryRecentlyDeletedAlbum>(std::move(options));
}

// Called by the album when files have come back. Unlike a fetch with an old listing, it waits for
// a complete walk, so the restored files are listed when it returns unless another move overlaps.
void FolderPhotoLibrary::filesRestored() const
{
    // Raised before waiting for the mutex: a walk already running is marked as overlapped, while
    // the one started below reads the new count and is not discarded on account of this change.
    ++m_changes;
    std::lock_guard refreshLock(m_refreshMutex);
    refreshLocked();
}
