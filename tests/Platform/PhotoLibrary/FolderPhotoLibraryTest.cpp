/*
 * Tests a photo library kept in an ordinary folder, from asking for access to restoring deleted
 * items. The fixture fills a temporary folder with photos, movies and a Live Photo, then opens a
 * library over it with its own settings, index database and thumbnail cache. Access starts out
 * undetermined, so a test either answers a prompt or calls grant() before it fetches. Assets are
 * looked up by file path and then handled by identifier. Image and Live Photo results may come
 * later, so those tests wait for them; refresh() makes the library walk the folder again after
 * files change.
 */
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"

#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeleted.h"
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeletedAlbum.h"
#include "Core/Services/SettingsStore.h"
#include "PhotoFileTestFiles.h"
#include "Support/VideoTestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using namespace PhotoFileTestFiles;

// A short write counts as failure too, so a truncated file cannot pass as test data.
bool writeLibraryBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Collects the deliveries of one image request.
struct Deliveries {
    // Guards `results`, which the delivering side appends to while the test waits.
    std::mutex mutex;
    std::condition_variable changed;
    QList<PhotoImageResult> results;

    // The function keeps a pointer to this object, so the object has to outlive the request.
    std::function<void(const PhotoImageResult&)> handler()
    {
        return [this](const PhotoImageResult& result) {
            std::lock_guard lock(mutex);
            results.append(result);
            changed.notify_all();
        };
    }
    // Blocks without a time limit until something is delivered; a request that is never answered
    // hangs the test. The result is copied while the lock is held.
    PhotoImageResult first()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !results.isEmpty(); });
        return results.first();
    }
};

// Each test gets a fresh folder, settings file and library. The tests rely on the exact contents:
// five images, one of them a Live Photo, and three videos. A file added to SetUp() changes the
// counts they expect.
class FolderPhotoLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("Pictures"));
        // Creates the library folder along with "Trip".
        ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("/Trip")));
        ASSERT_TRUE(writeJpeg(file("Trip/IMG_0001.jpg"), dated("2024:05:01 10:00:00"), {400, 300}));
        ASSERT_TRUE(writeJpeg(file("Trip/IMG_0002.jpg"), dated("2024:05:02 10:00:00"), {300, 400}));
        // A Live Photo whose still and movie have different names, tied by the maker note.
        ExifFields live = dated("2024:05:03 10:00:00");
        // The same "LIVE-1" goes into the movie's metadata below; this shared text is what pairs
        // the two files.
        live.makerNote = iphoneMakerNote({}, "LIVE-1");
        ASSERT_TRUE(writeJpeg(file("IMG_0003.jpg"), live, {120, 90}));
        VideoTestFiles::MovieOptions movie;
        movie.container = "mov";
        movie.frames = 10;
        movie.metadata = {{"com.apple.quicktime.content.identifier", "LIVE-1"}};
        ASSERT_TRUE(VideoTestFiles::writeVideo(file("IMG_0003_live.mov"), movie));
        // A sidecar with the still's base name. It is no resource of the asset, but it must travel
        // with it on deletion.
        ASSERT_TRUE(writeLibraryBytes(file("IMG_0003.xmp"), "<x:xmpmeta/>"));
        // Two videos sharing a base name are two assets, not a pair.
        VideoTestFiles::MovieOptions clip;
        clip.frames = 50;
        clip.metadata = {{"creation_time", "2024-05-04T10:00:00.000000Z"}};
        // The options are copied and just the container changed, so both clips carry the same
        // creation time and differ in format and extension.
        ASSERT_TRUE(VideoTestFiles::writeVideo(file("clip.mov"), [&] {
            auto movieOptions = clip;
            movieOptions.container = "mov";
            return movieOptions;
        }()));
        ASSERT_TRUE(VideoTestFiles::writeVideo(file("clip.mp4"), clip));
        // Carries lens text but no capture date, so the library has to fall back on the file's
        // time. The lens text is what puts it among the self-portraits.
        ASSERT_TRUE(writeJpeg(file("selfie.jpg"), withLens("iPhone 12 front camera 2.87mm f/2.2")));
        ASSERT_TRUE(QImage(32, 20, QImage::Format_RGB32).save(file("Screenshot 2024-05-05.png")));
        ASSERT_TRUE(VideoTestFiles::writeVideo(file("Screen Recording 2024-05-06.mp4"), {}));

        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.ini")));
        // Made last, when the files are all in place.
        m_library = makeLibrary();
    }

    // The prompt is set on the class, not on one library. Left in place it would outlast its test,
    // along with references to that test's local variables.
    void TearDown() override { FolderPhotoLibrary::setAccessPrompt({}); }

    // Libraries made here share the index, the cache and the settings. A second one therefore sees
    // the answer and the identifiers of the first.
    std::unique_ptr<FolderPhotoLibrary> makeLibrary(const QString& folder = {})
    {
        FolderPhotoLibrary::Options options;
        options.libraryFolder = folder.isEmpty() ? m_folder : folder;
        options.databasePath = m_dir.filePath(QStringLiteral("data/photo-library.sqlite"));
        options.thumbnailCacheFolder = m_dir.filePath(QStringLiteral("cache"));
        // A plain pointer: the settings must live as long as the library.
        options.settings = m_settings.get();
        return std::make_unique<FolderPhotoLibrary>(options);
    }

    // Writes the stored answer directly, as if the user had agreed earlier, so no prompt is
    // needed.
    void grant() { m_settings->setString(QStringLiteral("photo-library.access"), QStringLiteral("authorized")); }

    QString file(const char* relative) const { return m_folder + u'/' + QString::fromUtf8(relative); }

    // Goes through all listed assets and compares their paths. The result is empty when the file
    // is not listed, which is also the case before access is granted.
    QString idOf(const char* relative) const
    {
        for (const PhotoAsset& asset : m_library->fetchAssets(std::nullopt, {})) {
            if (m_library->filePath(asset.localIdentifier) == file(relative))
                return asset.localIdentifier;
        }
        return {};
    }

    // When nothing is found, value(0) gives a default-made asset instead of reading past the end
    // of the list. A test that needs a real one should check its identifier.
    PhotoAsset asset(const char* relative) const
    {
        return m_library->fetchAssets(QStringList{idOf(relative)}).value(0);
    }

    // Members are destroyed in reverse order: the library goes before the settings it points to,
    // and the folder is removed last.
    QTemporaryDir m_dir;
    QString m_folder;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<FolderPhotoLibrary> m_library;
};

TEST_F(FolderPhotoLibraryTest, AccessIsAskedOnceAndTheAnswerIsKept)
{
    EXPECT_EQ(m_library->authorizationStatus(), PhotoAuthorizationStatus::notDetermined);
    EXPECT_TRUE(m_library->fetchAssets(std::nullopt, {}).isEmpty());

    int asked = 0;
    QString proposed;
    FolderPhotoLibrary::setAccessPrompt([&](const QString& folder, auto answer) {
        ++asked;
        proposed = folder;
        // A careless prompt answers twice; only the first answer counts.
        answer({true, folder});
        answer({false, {}});
    });
    QList<PhotoAuthorizationStatus> answers;
    m_library->requestAuthorization([&](PhotoAuthorizationStatus status) { answers.append(status); });
    // Runs the event loop, so that a prompt or an answer that was queued arrives before the
    // checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(proposed, m_folder);
    // One entry shows that the second answer neither called back again nor replaced the first.
    EXPECT_EQ(answers, QList<PhotoAuthorizationStatus>{PhotoAuthorizationStatus::authorized});
    EXPECT_EQ(m_settings->string(QStringLiteral("photo-library.access")), QStringLiteral("authorized"));
    EXPECT_FALSE(m_library->fetchAssets(std::nullopt, {}).isEmpty());

    // Determined: answered at once, without asking again.
    m_library->requestAuthorization([&](PhotoAuthorizationStatus status) { answers.append(status); });
    // The event loop is not run in between, so the second answer has to arrive within the call
    // itself.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(answers.size(), 2);

    // A library folder that went away is "denied", whatever was answered.
    QDir(m_folder).removeRecursively();
    EXPECT_EQ(m_library->authorizationStatus(), PhotoAuthorizationStatus::denied);
}

TEST_F(FolderPhotoLibraryTest, RefusingIsKeptAndPickingAnotherFolderMovesTheLibrary)
{
    FolderPhotoLibrary::setAccessPrompt([](const QString&, auto answer) { answer({false, {}}); });
    PhotoAuthorizationStatus received = PhotoAuthorizationStatus::notDetermined;
    m_library->requestAuthorization([&](PhotoAuthorizationStatus status) { received = status; });
    QCoreApplication::processEvents();
    EXPECT_EQ(received, PhotoAuthorizationStatus::denied);
    // A new library over the same settings must find the stored refusal without asking.
    EXPECT_EQ(makeLibrary()->authorizationStatus(), PhotoAuthorizationStatus::denied);

    // A library that follows the settings takes the folder the user picked.
    m_settings->remove(QStringLiteral("photo-library.access"));
    const QString other = m_dir.filePath(QStringLiteral("Elsewhere"));
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(writeJpeg(other + QStringLiteral("/one.jpg"), dated("2020:01:01 00:00:00")));
    // No library folder is set here, unlike in makeLibrary(), so the folder can come from the
    // settings.
    FolderPhotoLibrary::Options options;
    // A database of its own keeps the first folder's index out of this library.
    options.databasePath = m_dir.filePath(QStringLiteral("data/other.sqlite"));
    options.thumbnailCacheFolder = m_dir.filePath(QStringLiteral("cache"));
    options.settings = m_settings.get();
    // Keeps a value inherited from the environment from deciding the folder. The variable stays
    // unset for the rest of the test process.
    qunsetenv("TOLVANE_PHOTO_LIBRARY");
    FolderPhotoLibrary following(options);
    FolderPhotoLibrary::setAccessPrompt([&](const QString&, auto answer) { answer({true, other}); });
    following.requestAuthorization([&](PhotoAuthorizationStatus status) { received = status; });
    QCoreApplication::processEvents();
    EXPECT_EQ(received, PhotoAuthorizationStatus::authorized);
    EXPECT_EQ(following.libraryFolder(), QDir::cleanPath(other));
    // Just one.jpg is in the new folder; assets of the old one would raise the count.
    EXPECT_EQ(following.fetchAssets(std::nullopt, {}).size(), 1);
}

TEST_F(FolderPhotoLibraryTest, AnAnswerAfterTheLibraryIsGoneIsStillDeliveredOnce)
{
    // Keeps the answer function beyond the prompt call, as a dialog left open would.
    std::function<void(const PhotoLibraryAccessAnswer&)> pending;
    FolderPhotoLibrary::setAccessPrompt([&](const QString&, auto answer) { pending = answer; });
    QList<PhotoAuthorizationStatus> answers;
    m_library->requestAuthorization([&](PhotoAuthorizationStatus status) { answers.append(status); });
    QCoreApplication::processEvents();
    ASSERT_TRUE(pending);
    // The library goes away while its question is still open, so the late answer must not reach
    // into the destroyed object.
    m_library.reset();
    pending({true, m_folder});
    // The user agreed, yet the caller hears "not determined" and nothing is saved, as no library
    // is left to take the answer.
    EXPECT_EQ(answers, QList<PhotoAuthorizationStatus>{PhotoAuthorizationStatus::notDetermined});
    EXPECT_FALSE(m_settings->contains(QStringLiteral("photo-library.access")));
}

TEST_F(FolderPhotoLibraryTest, FetchesListTheFolderNewestFirstWithAlbumsAndResources)
{
    grant();
    const QList<PhotoAsset> images = m_library->fetchAssets(PhotoAssetMediaType::image, {true, std::nullopt});
    QStringList names;
    for (const PhotoAsset& a : images)
        names.append(QFileInfo(m_library->filePath(a.localIdentifier)).fileName());
    // Dated photos newest first; the file-dated ones (written just now) lead.
    EXPECT_EQ(names.mid(names.size() - 3), (QStringList{"IMG_0003.jpg", "IMG_0002.jpg", "IMG_0001.jpg"}));
    // Three dated photos, the selfie and the screenshot.
    EXPECT_EQ(images.size(), 5);

    const QList<PhotoAsset> videos = m_library->fetchAssets(PhotoAssetMediaType::video, {});
    EXPECT_EQ(videos.size(), 3); // the Live Photo's movie is part of its still, not a video of its own

    const PhotoAsset livePhoto = asset("IMG_0003.jpg");
    EXPECT_TRUE(livePhoto.isLivePhoto());
    EXPECT_EQ(livePhoto.pixelWidth, 120);
    const auto resources = m_library->resources(livePhoto);
    // The sidecar is not listed, although it belongs to the same photo on disk.
    ASSERT_EQ(resources.size(), 2);
    EXPECT_EQ(resources[0].type, PhotoAssetResourceType::photo);
    EXPECT_EQ(resources[0].fileSize, QFileInfo(file("IMG_0003.jpg")).size());
    EXPECT_EQ(resources[1].type, PhotoAssetResourceType::pairedVideo);
    EXPECT_EQ(resources[1].fileSize, QFileInfo(file("IMG_0003_live.mov")).size());

    const auto since =
        m_library->fetchAssets(PhotoAssetMediaType::image, {false, QDateTime(QDate(2024, 5, 2), QTime(0, 0))});
    // IMG_0002 was taken at ten on the limit's day and stays in. The selfie and the screenshot
    // count by their file time, which is now.
    EXPECT_EQ(since.size(), 4); // IMG_0001 is older

    // Whether a date says when the picture was taken, and the library's numbering.
    EXPECT_EQ(asset("Trip/IMG_0001.jpg").creationDateSource, PhotoDateSource::metadata);
    EXPECT_TRUE(asset("Trip/IMG_0001.jpg").hasCaptureDate());
    EXPECT_EQ(asset("selfie.jpg").creationDateSource, PhotoDateSource::fileTime);
    EXPECT_FALSE(asset("selfie.jpg").hasCaptureDate());
    // Positive and different for each asset; the test expects no particular numbers.
    EXPECT_GT(asset("Trip/IMG_0001.jpg").librarySequence, 0);
    EXPECT_NE(asset("Trip/IMG_0001.jpg").librarySequence, asset("Trip/IMG_0002.jpg").librarySequence);

    auto albumNames = [&](PhotoSmartAlbum album) {
        QStringList list;
        const QList<PhotoAsset> members = m_library->fetchSmartAlbumAssets(album, {}).value();
        for (const PhotoAsset& a : members)
            list.append(QFileInfo(m_library->filePath(a.localIdentifier)).fileName());
        return list;
    };
    EXPECT_EQ(albumNames(PhotoSmartAlbum::selfPortraits), QStringList{"selfie.jpg"});
    EXPECT_EQ(albumNames(PhotoSmartAlbum::screenshots), QStringList{"Screenshot 2024-05-05.png"});
    EXPECT_EQ(albumNames(PhotoSmartAlbum::screenRecordings), QStringList{"Screen Recording 2024-05-06.mp4"});

    // By identifier: in the order asked, each once, vanished ones left out.
    const QString first = idOf("Trip/IMG_0001.jpg");
    const QString second = idOf("Trip/IMG_0002.jpg");
    ASSERT_FALSE(first.isEmpty());
    // Four identifiers go in, one unknown and one repeated, and two assets come out in the order
    // first asked.
    const auto byId = m_library->fetchAssets(QStringList{second, QStringLiteral("nope"), first, second});
    ASSERT_EQ(byId.size(), 2);
    EXPECT_EQ(byId[0].localIdentifier, second);
    EXPECT_EQ(byId[1].localIdentifier, first);

    // Ids are the index's, stable for a new library object over the same folder.
    m_library = makeLibrary();
    // The new library was built before the assignment destroyed the old one, so for a moment both
    // existed over the same database.
    EXPECT_EQ(idOf("Trip/IMG_0001.jpg"), first);
    // A slash would mean that the identifier contains a path.
    EXPECT_FALSE(first.contains(u'/'));
}

TEST_F(FolderPhotoLibraryTest, FilesThatDoNotDecodeAreNeitherPhotosNorVideos)
{
    grant();
    // Five counts taken through different queries, with and without a date limit, by media type
    // and by album. A broken file that slips into one of them shows up in the comparison.
    const auto counts = [this] {
        const PhotoFetchOptions lastMonth{false, QDateTime::currentDateTime().addDays(-30)};
        return QList<qsizetype>{
            m_library->fetchAssets(PhotoAssetMediaType::image, {}).size(),
            m_library->fetchAssets(PhotoAssetMediaType::video, {}).size(),
            m_library->fetchAssets(std::nullopt, lastMonth).size(),
            m_library->fetchSmartAlbumAssets(PhotoSmartAlbum::screenshots, lastMonth)->size(),
            m_library->fetchSmartAlbumAssets(PhotoSmartAlbum::screenRecordings, {})->size(),
        };
    };
    const QList<qsizetype> before = counts();

    QFile jpeg(file("Trip/IMG_0001.jpg"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    const QByteArray whole = jpeg.readAll();
    // Back to the start, so that the read(120) in the table below takes the first 120 bytes.
    jpeg.seek(0);
    QByteArray noise(8192, '\0');
    // The fixed seed gives the same noise on each run.
    QRandomGenerator random(13);
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    // Two days ago lies inside the 30-day limit whenever the test runs, so the dated queries would
    // see these files if they were listed.
    const QDate recent = QDate::currentDate().addDays(-2);
    const QString stamp = recent.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" at 10.11.12");
    const QList<QPair<QString, QByteArray>> broken{
        {QStringLiteral("IMG_9001.HEIC"), QByteArray()},
        {QStringLiteral("Screenshot ") + stamp + QStringLiteral(".jpg"), "this is text, not a picture"},
        {QStringLiteral("cut.jpg"), jpeg.read(120)},
        // The header and its size read; the picture data stops half-way.
        {QStringLiteral("half.jpg"), whole.left(whole.size() / 2)},
        {QStringLiteral("Screen Recording ") + stamp + QStringLiteral(".MOV"), noise},
    };
    for (const auto& [name, bytes] : broken)
        ASSERT_TRUE(ImageTestFiles::writeText(m_folder + u'/' + name, bytes)) << name.toStdString();
    // The files were written behind the library's back, so it has to walk the folder again to
    // notice them.
    m_library->refresh();
    EXPECT_EQ(counts(), before);

    // Looked at again once it changes: a picture written over the cut file is listed.
    ASSERT_TRUE(QFile::remove(file("cut.jpg")));
    // Same path, new content: a refusal remembered by name alone would keep this picture hidden.
    ASSERT_TRUE(writeJpeg(file("cut.jpg"), dated("2024:05:07 10:00:00")));
    m_library->refresh();
    EXPECT_EQ(counts()[0], before[0] + 1);
    EXPECT_FALSE(idOf("cut.jpg").isEmpty());
}

TEST_F(FolderPhotoLibraryTest, ImageRequestsDeliverOnceAndCancellingEndsThem)
{
    grant();
    Deliveries fill;
    m_library->requestImage(asset("Trip/IMG_0001.jpg"), {96, 96}, PhotoImageContentMode::aspectFill, {},
                            fill.handler());
    const PhotoImageResult filled = fill.first();
    EXPECT_FALSE(filled.isDegraded);
    // The shorter side decides for filling: 96 / 300 = 0.32, and 400 * 0.32 = 128.
    EXPECT_EQ(filled.image.size(), QSize(128, 96)); // covers the square, not cropped

    Deliveries fit;
    m_library->requestImage(asset("Trip/IMG_0002.jpg"), {96, 96}, PhotoImageContentMode::aspectFit, {}, fit.handler());
    // For fitting the longer side decides: 96 / 400 = 0.24, and 300 * 0.24 = 72.
    EXPECT_EQ(fit.first().image.size(), QSize(72, 96));

    Deliveries video;
    m_library->requestImage(asset("clip.mp4"), {64, 64}, PhotoImageContentMode::aspectFit, {}, video.handler());
    EXPECT_FALSE(video.first().image.isNull());

    Deliveries unknown;
    PhotoAsset ghost;
    ghost.localIdentifier = QStringLiteral("not-an-asset");
    m_library->requestImage(ghost, {96, 96}, PhotoImageContentMode::aspectFill, {}, unknown.handler());
    // An unknown asset still gets an answer, with a null image. Without one, first() would wait
    // forever.
    EXPECT_TRUE(unknown.first().image.isNull());

    Deliveries cancelled;
    const PhotoImageRequestID id = m_library->requestImage(asset("Trip/IMG_0002.jpg"), {512, 512},
                                                           PhotoImageContentMode::aspectFit, {}, cancelled.handler());
    // Cancelled straight after the request, so the work may or may not have finished by now.
    m_library->cancelImageRequest(id);
    // Waits until no request is running. After that `results` can be read without the lock, and a
    // second delivery would already be counted.
    m_library->waitForRequests();
    // Either the image came first or the cancellation did; never both.
    ASSERT_EQ(cancelled.results.size(), 1);
    // The earlier requests are counted again, because first() returned at their first delivery and
    // would not have seen a second.
    for (Deliveries* d : {&fill, &fit, &video, &unknown})
        EXPECT_EQ(d->results.size(), 1);
}

TEST_F(FolderPhotoLibraryTest, MoviesAndLivePhotosArePlayableFiles)
{
    grant();
    PhotoPlayerItemResult item;
    m_library->requestPlayerItem(asset("clip.mov"), [&](const PhotoPlayerItemResult& r) { item = r; });
    // Read right after the call without waiting, so the player item has to be delivered before
    // requestPlayerItem() returns.
    EXPECT_EQ(item.url, QUrl::fromLocalFile(file("clip.mov")));
    m_library->requestPlayerItem(asset("Trip/IMG_0001.jpg"), [&](const PhotoPlayerItemResult& r) { item = r; });
    // `item` still held the movie's URL, so an empty one shows that the photo was answered too.
    EXPECT_TRUE(item.url.isEmpty());
    EXPECT_TRUE(item.error.has_value());

    std::optional<PhotoLivePhoto> live;
    // Tells a callback that brought no Live Photo from one that did not come at all.
    bool answered = false;
    m_library->requestLivePhoto(asset("IMG_0003.jpg"), {2048, 2048}, [&](const std::optional<PhotoLivePhoto>& l) {
        live = l;
        answered = true;
    });
    m_library->waitForRequests();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(live.has_value());
    EXPECT_EQ(live->movieUrl, QUrl::fromLocalFile(file("IMG_0003_live.mov")));
    // The requested 2048 pixels do not enlarge the still; it keeps its 120x90.
    EXPECT_EQ(live->still.size(), QSize(120, 90));
}

TEST_F(FolderPhotoLibraryTest, DeletionMovesAnAssetsOwnFilesIntoRecentlyDeleted)
{
    grant();
    // Both assets are fetched before the deletion, as asset() cannot find them by path afterwards.
    const PhotoAsset livePhoto = asset("IMG_0003.jpg");
    const PhotoAsset clip = asset("clip.mov");
    // Empty until the callback runs, so a missing answer differs from a refusal.
    std::optional<bool> ok;
    m_library->deleteAssets({livePhoto, clip}, [&](bool success, const std::optional<PhotoLibraryError>& error) {
        ok = success;
        EXPECT_FALSE(error.has_value());
    });
    ASSERT_EQ(ok, true);
    // The bin lies inside the library folder, so a walk has to leave it out or the deleted files
    // would come back as assets.
    const QString bin = m_folder + u'/' + PhotoLibraryRecentlyDeleted::folderName();
    // Two assets, four files: still, movie and sidecar of the Live Photo, and one clip.
    for (const char* gone : {"IMG_0003.jpg", "IMG_0003_live.mov", "IMG_0003.xmp", "clip.mov"}) {
        EXPECT_FALSE(QFileInfo::exists(file(gone))) << gone;
        EXPECT_TRUE(QFileInfo::exists(bin + u'/' + QString::fromUtf8(gone))) << gone;
    }
    // The other movie with the same base name is an asset of its own and stays.
    EXPECT_TRUE(QFileInfo::exists(file("clip.mp4")));
    // Checked before refresh(): the deletion itself has to take the assets off the list.
    EXPECT_TRUE(m_library->fetchAssets(QStringList{livePhoto.localIdentifier, clip.localIdentifier}).isEmpty());
    // The next walk of the folder does not find them in Recently Deleted either.
    m_library->refresh();
    EXPECT_TRUE(m_library->fetchAssets(QStringList{livePhoto.localIdentifier, clip.localIdentifier}).isEmpty());
    // One of the five images is gone; the clip was a video.
    EXPECT_EQ(m_library->fetchAssets(PhotoAssetMediaType::image, {}).size(), 4);
    EXPECT_EQ(m_library->recentlyDeletedLocation(), QUrl::fromLocalFile(bin));

    // Without access nothing moves.
    m_settings->setString(QStringLiteral("photo-library.access"), QStringLiteral("denied"));
    m_library->deleteAssets({asset("clip.mp4")}, [&](bool success, const std::optional<PhotoLibraryError>& error) {
        ok = success;
        EXPECT_TRUE(error.has_value());
    });
    // `ok` was true from the deletion above, so false shows that this callback ran as well.
    EXPECT_EQ(ok, false);
    EXPECT_TRUE(QFileInfo::exists(file("clip.mp4")));
}

TEST_F(FolderPhotoLibraryTest, RestoredAssetComesBackUnderItsOldIdentifier)
{
    EXPECT_EQ(m_library->recentlyDeletedAlbum(), nullptr); // no access yet
    grant();
    const PhotoAsset livePhoto = asset("IMG_0003.jpg");
    // An empty identifier would make the comparisons below meaningless.
    ASSERT_FALSE(livePhoto.localIdentifier.isEmpty());
    std::optional<bool> ok;
    m_library->deleteAssets({livePhoto}, [&](bool success, const std::optional<PhotoLibraryError>&) { ok = success; });
    ASSERT_EQ(ok, true);
    m_library->refresh(); // the index forgets the asset's rows

    const std::shared_ptr<PhotoLibraryRecentlyDeletedAlbum> album = m_library->recentlyDeletedAlbum();
    ASSERT_NE(album, nullptr);
    const auto items = album->items();
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 1);
    // The deleted item carries the asset's identifier itself, so it can be given back after the
    // index has forgotten it.
    EXPECT_EQ(items->first().assetId, livePhoto.localIdentifier);
    EXPECT_EQ(items->first().names.size(), 3); // still, movie and sidecar

    // Restoring goes by the item's own id in the album, not by the asset's identifier.
    const auto restored = album->restore(items->first().id);
    ASSERT_TRUE(restored.ok) << restored.error.toStdString();
    // Back in place, a Live Photo again, under the same identifier, without a walk asked for.
    const QList<PhotoAsset> found = m_library->fetchAssets(QStringList{livePhoto.localIdentifier});
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found.first().isLivePhoto());
    // The identifier leads to the original path again, not into the bin.
    EXPECT_EQ(m_library->filePath(livePhoto.localIdentifier), file("IMG_0003.jpg"));
    EXPECT_TRUE(QFileInfo::exists(file("IMG_0003_live.mov")));
    // Asked afresh, the album is empty: the restored item's entry went with its files.
    EXPECT_TRUE(album->items()->isEmpty());
}

} // namespace
