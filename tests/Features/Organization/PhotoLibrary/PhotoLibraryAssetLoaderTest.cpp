/*
 * Exercises PhotoLibraryAssetLoader over two libraries: a scripted fake, and a folder library
 * reading real files from a temporary directory. With the fake, tests set up assets, call the
 * loader and then look at both the returned values and the log of image requests, so a needless or
 * wrongly sized request fails as well as a wrong result. With the folder library, written pictures
 * pass through the loader into the burst, similarity and resumable scan code, which checks date
 * sources and fingerprints end to end. Window arithmetic and the race between delivery and
 * cancellation are tested without a library.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"

#include "Features/Organization/PhotoLibrary/PhotoImageRequestState.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAnalysisService.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityAnalysisService.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Platform/PhotoLibrary/PhotoFileTestFiles.h"
#include "Support/FakePhotoLibrary.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QMap>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace {

// Read once for the whole run, so minutesAgo(31) gives the same value when a photo is added and
// when its date is checked later.
const QDateTime kNow = QDateTime::currentDateTimeUtc();

QDateTime minutesAgo(int minutes)
{
    return kNow.addSecs(-60 * minutes);
}

QStringList idsOf(const QList<PhotoQualityInput>& inputs)
{
    QStringList ids;
    for (const auto& input : inputs)
        ids.append(input.assetID);
    return ids;
}

// The test keeps its own pointer to the library the loader was built on, so it can script
// deliveries before a call and read the request log after it.
class PhotoLibraryAssetLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_library = std::make_shared<FakePhotoLibrary>();
        m_loader = std::make_unique<PhotoLibraryAssetLoader>(m_library);
    }

    // p0 is the newest photo, p4 the oldest; a video sits between them.
    void addFivePhotos()
    {
        // Added from oldest to newest, so library sequence numbers rise towards p0. Photo i is 10
        // * i + 1 minutes old with gray value 40 * i: p1 is 11 minutes old with gray 40, p2 is 21
        // minutes old with gray 80, and the video at 15 minutes falls between them.
        for (int i = 4; i >= 0; --i)
            m_library->addPhoto(QStringLiteral("p%1").arg(i), minutesAgo(10 * i + 1), 40 * i);
        m_library->addVideo(QStringLiteral("v"), minutesAgo(15), 3);
    }

    std::shared_ptr<FakePhotoLibrary> m_library;
    std::unique_ptr<PhotoLibraryAssetLoader> m_loader;
};

TEST(PhotoLibraryWindowTest, WindowsAreClampedAndNeverOverflow)
{
    constexpr qint64 big = std::numeric_limits<qint64>::max();
    // `lower` is included and `upper` is not. A negative start moves to 0 without shortening the
    // window (-3 with limit 5 gives 0 to 5), and a limit below 1 counts as 1 (start 2, limit 0
    // gives 2 to 3). A start past the end gives an empty window at the end. In the rows with
    // `big`, start plus limit wouldn't fit a qint64, yet the window still ends at 10.
    const struct {
        qint64 count, start, limit, lower, upper;
    } cases[] = {
        {10, 0, 5, 0, 5},    {10, -3, 5, 0, 5},   {10, 2, 0, 2, 3},    {10, 2, -7, 2, 3}, {10, 7, 10, 7, 10},
        {10, 10, 5, 10, 10}, {10, 25, 5, 10, 10}, {10, 3, big, 3, 10}, {0, 0, 5, 0, 0},   {10, big, big, 10, 10},
    };
    for (const auto& c : cases) {
        const auto w = PhotoLibraryAssetLoader::window(c.count, c.start, c.limit);
        EXPECT_EQ(w.lower, c.lower) << c.count << "," << c.start << "," << c.limit;
        EXPECT_EQ(w.upper, c.upper) << c.count << "," << c.start << "," << c.limit;
    }
}

TEST_F(PhotoLibraryAssetLoaderTest, QualityInputsWalkImagesNewestFirstWithSmallThumbnails)
{
    addFivePhotos();
    m_library->entry(QStringLiteral("p2")).asset.burstIdentifier = QStringLiteral("B1");
    m_library->entry(QStringLiteral("p3")).asset.creationDateSource = PhotoDateSource::fileTime;
    // Positions count images alone: the video lies between p1 and p2 by date but takes no place in
    // the window.
    const auto inputs = m_loader->qualityInputs(1, 3);
    ASSERT_EQ(idsOf(inputs), (QStringList{"p1", "p2", "p3"}));
    for (const PhotoQualityInput& input : inputs) {
        // Sizes aren't measured at this stage. resourceByteCount() would estimate a size above 0
        // for a photo of these dimensions even without resources.
        EXPECT_EQ(input.byteCount, 0);
        EXPECT_EQ(input.pixelSize, QSizeF(4032, 3024));
        EXPECT_FALSE(input.thumbnail.isNull());
    }
    EXPECT_EQ(inputs[1].burstIdentifier, QStringLiteral("B1"));
    EXPECT_FALSE(inputs[0].burstIdentifier.has_value());
    // p3 is 10 * 3 + 1 = 31 minutes old. A file time is still handed on as the creation date, but
    // it must not pass for a capture date, or photos copied together would look like photos taken
    // together.
    EXPECT_EQ(inputs[2].creationDate, minutesAgo(31));
    EXPECT_EQ(inputs[2].dateSource, PhotoDateSource::fileTime);
    EXPECT_FALSE(inputs[2].captureDate().has_value());
    EXPECT_EQ(inputs[1].dateSource, PhotoDateSource::metadata);
    // A resumable scan sees the library's own numbers.
    const QList<PhotoLibraryScanEntry> entries = m_loader->imageEntries();
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0].id, u"p0");
    EXPECT_EQ(entries[0].sequence, m_library->entry(QStringLiteral("p0")).asset.librarySequence);
    // p0 was added last, so its number is the highest. These numbers follow the order of arrival,
    // not the date.
    EXPECT_GT(entries[0].sequence, entries[4].sequence);

    const auto requests = m_library->requests();
    ASSERT_EQ(requests.size(), 3);
    // One rendering a photo, fitted for the sharpness measure and read once; the small
    // thumbnail and the sharpness reading both come from it.
    for (const auto& request : requests) {
        EXPECT_EQ(request.targetSize, QSize(1024, 1024));
        EXPECT_EQ(request.contentMode, PhotoImageContentMode::aspectFit);
        EXPECT_FALSE(request.options.keepsRendering);
        EXPECT_FALSE(request.options.networkAccessAllowed);
        EXPECT_EQ(request.options.deliveryMode, PhotoImageDeliveryMode::highQualityFormat);
    }
    for (const PhotoQualityInput& input : inputs) {
        EXPECT_TRUE(input.sharpness.has_value());
        // The thumbnail may not exceed the requested 1024, and its short side must keep 96 pixels
        // unless the picture itself has fewer: one of 96 by 72 has to keep just 72.
        EXPECT_LE(std::max(input.thumbnail.width(), input.thumbnail.height()), 1024);
        EXPECT_GE(std::min(input.thumbnail.width(), input.thumbnail.height()),
                  std::min(96, std::min(m_library->entry(input.assetID).image.width(),
                                        m_library->entry(input.assetID).image.height())));
    }

    // The last window is short; past the end nothing is even requested.
    EXPECT_EQ(idsOf(m_loader->qualityInputs(3, 10)), (QStringList{"p3", "p4"}));
    // The log grows over the whole test, so the check compares it before and after the call.
    const auto before = m_library->requests().size();
    EXPECT_TRUE(m_loader->qualityInputs(5, 10).isEmpty());
    EXPECT_EQ(m_library->requests().size(), before);
}

TEST_F(PhotoLibraryAssetLoaderTest, DeliveriesCountOnceAndMissingThumbnailsAreSkipped)
{
    // On the caller's thread an image can arrive before the request has returned its id; on a
    // background thread it can arrive while the loader is already waiting. Results must be the
    // same either way.
    for (auto thread : {FakePhotoLibrary::Thread::caller, FakePhotoLibrary::Thread::background}) {
        // Called by hand to start each round with a fresh library and loader, so that scripted
        // deliveries and logged requests don't carry over from the round before.
        SetUp();
        addFivePhotos();
        m_library->setDeliveryThread(thread);
        m_library->entry(QStringLiteral("p0")).delivery = FakePhotoLibrary::Delivery::degradedThenFinal;
        m_library->entry(QStringLiteral("p1")).delivery = FakePhotoLibrary::Delivery::twoFinals;
        m_library->entry(QStringLiteral("p2")).delivery = FakePhotoLibrary::Delivery::noImage;
        const auto inputs = m_loader->qualityInputs(0, 5);
        // p2 got no image and is left out, so the result can be shorter than the window and its
        // indexes needn't match library positions: inputs[2] is p3.
        ASSERT_EQ(idsOf(inputs), (QStringList{"p0", "p1", "p3", "p4"}));
        // The final image, not the degraded preview; the first final, not the second.
        EXPECT_EQ(inputs[0].thumbnail.size(), QSize(96, 72));
        // p1 was added with gray value 40 * 1, which identifies its own image.
        EXPECT_EQ(inputs[1].thumbnail.pixelColor(0, 0), QColor(40, 40, 40));
        // A second delivery may still be on its way on the background thread, and the next round
        // replaces the library.
        m_library->waitForDeliveries();
    }
}

TEST_F(PhotoLibraryAssetLoaderTest, CancellingWhileWaitingEndsTheWaitAndCancelsTheRequest)
{
    addFivePhotos();
    m_library->setDeliveryThread(FakePhotoLibrary::Thread::background);
    // p1 gets no answer until it is cancelled, so the scan would wait here for good if cancelling
    // didn't end the wait.
    m_library->entry(QStringLiteral("p1")).delivery = FakePhotoLibrary::Delivery::onlyWhenCancelled;
    CancellationToken token;
    // Stays empty if the scan reports neither outcome. It is written on the scan thread and read
    // after join(), which is what makes the plain variable sufficient.
    std::optional<bool> threw;
    // qualityInputs() blocks until its images arrive, so it needs a thread of its own while this
    // one cancels.
    std::thread scan([&] {
        try {
            m_loader->qualityInputs(0, 5, token);
            threw = false;
        } catch (const OperationCancelled&) {
            threw = true;
        }
    });
    // The second logged request is the one for p1. Cancelling before it is issued would test a
    // different path, the one covered by the next test.
    while (m_library->requests().size() < 2)
        std::this_thread::yield();
    token.cancel();
    scan.join();
    m_library->waitForDeliveries();
    ASSERT_TRUE(threw.has_value());
    EXPECT_TRUE(*threw);
    // A few requests run ahead of the one waited for; the waited-for one is cancelled.
    EXPECT_LE(m_library->requests().size(), 5);
    // Index 1 is p1's request, the one the scan was waiting for.
    EXPECT_TRUE(m_library->cancelledRequests().contains(m_library->requests()[1].id));
}

TEST_F(PhotoLibraryAssetLoaderTest, ACancellationBeforeTheRequestCancelsItRightAfterItIsIssued)
{
    addFivePhotos();
    CancellationToken token;
    token.cancel();
    const PhotoAsset asset = m_library->fetchAssets(QStringList{"p0"}).first();
    // The request is still issued and then cancelled by its id, which the two checks below
    // confirm. A single thumbnail reports cancellation as an empty result, while qualityInputs()
    // throws for the same token.
    EXPECT_FALSE(m_loader->thumbnail(asset, 96, token).has_value());
    ASSERT_EQ(m_library->requests().size(), 1);
    EXPECT_EQ(m_library->cancelledRequests(), QList<PhotoImageRequestID>{m_library->requests()[0].id});
    EXPECT_THROW(m_loader->qualityInputs(0, 5, token), OperationCancelled);
}

TEST(PhotoImageRequestStateTest, FirstOfDeliveryAndCancellationWins)
{
    {
        PhotoImageRequestState state;
        // False means the request may go on; true, as in the second block, means a cancellation
        // came first and the caller has to stop the request it has just issued.
        EXPECT_FALSE(state.setRequestID(7));
        QImage image(4, 4, QImage::Format_RGB32);
        EXPECT_TRUE(state.finish(image));
        EXPECT_EQ(state.cancel(), 7); // too late to matter, but the request may still be stopped
        EXPECT_FALSE(state.finish(std::nullopt));
        // Returns at once, since the image settled the outcome. The empty result offered after it
        // was refused and doesn't replace it.
        EXPECT_TRUE(state.wait().has_value());
    }
    {
        PhotoImageRequestState state;
        // 0 stands for "no id known yet", so there is nothing for the canceller to stop. The
        // cancellation is remembered and passed on through setRequestID().
        EXPECT_EQ(state.cancel(), 0);       // not issued yet
        EXPECT_TRUE(state.setRequestID(9)); // so the request must cancel itself
        // Cancelling settled the outcome, so an image that arrives later is refused and wait()
        // returns empty.
        EXPECT_FALSE(state.finish(QImage(2, 2, QImage::Format_RGB32)));
        EXPECT_FALSE(state.wait().has_value());
    }
}

TEST_F(PhotoLibraryAssetLoaderTest, ByteSizesComeFromResourcesOrAnEstimate)
{
    using T = PhotoAssetResourceType;
    // Without usable sizes a photo is estimated at 0.4 bytes a pixel: 4032 * 3024 = 12192768
    // pixels give 4877107 bytes, and 10 * 10 pixels give 40. A video is estimated at 300000 bytes
    // a second with at least one second counted, so 0.5 s gives 300000 and 10 s gives 3000000.
    // With sizes, the photo or video resources are added up; adjustment data and the paired movie
    // of a photo stay out, hence 100 + 50 = 150.
    const struct {
        const char* name;
        PhotoAssetMediaType type;
        QSize pixels;
        double duration;
        QList<PhotoAssetResource> resources;
        qint64 bytes;
    } cases[] = {
        {"photo without sizes", PhotoAssetMediaType::image, {4032, 3024}, 0, {}, 4877107},
        {"short video without sizes", PhotoAssetMediaType::video, {}, 0.5, {}, 300000},
        {"ten-second video without sizes", PhotoAssetMediaType::video, {}, 10, {}, 3000000},
        {"photo and adjustment data",
         PhotoAssetMediaType::image,
         {4032, 3024},
         0,
         {{T::photo, {}, 2000000}, {T::adjustmentData, {}, 500000}},
         2000000},
        {"zero and negative sizes add nothing",
         PhotoAssetMediaType::image,
         {10, 10},
         0,
         {{T::photo, {}, 0}, {T::fullSizePhoto, {}, -4}},
         40},
        {"full-size and paired movie",
         PhotoAssetMediaType::image,
         {10, 10},
         0,
         {{T::photo, {}, 100}, {T::fullSizePhoto, {}, 50}, {T::pairedVideo, {}, 900}},
         150},
        {"video resources", PhotoAssetMediaType::video, {}, 4, {{T::video, {}, 7000}, {T::fullSizeVideo, {}, 3}}, 7003},
        {"audio", PhotoAssetMediaType::audio, {}, 4, {}, 0},
    };
    for (const auto& c : cases) {
        FakePhotoLibrary::Entry entry;
        // The row's name doubles as the asset's identifier, so the byteCount() calls after the
        // loop can look rows up by name.
        entry.asset.localIdentifier = QString::fromUtf8(c.name);
        entry.asset.mediaType = c.type;
        entry.asset.pixelWidth = c.pixels.width();
        entry.asset.pixelHeight = c.pixels.height();
        entry.asset.duration = c.duration;
        entry.resources = c.resources;
        m_library->add(entry);
        EXPECT_EQ(m_loader->resourceByteCount(entry.asset), c.bytes) << c.name;
    }
    EXPECT_EQ(m_loader->byteCount({}), 0);
    EXPECT_EQ(m_loader->byteCount({QStringLiteral("gone"), QStringLiteral("also gone")}), 0);
    // 2000000 for the photo plus 7003 for the video; an id the library doesn't have adds nothing.
    EXPECT_EQ(m_loader->byteCount({QStringLiteral("photo and adjustment data"), QStringLiteral("video resources"),
                                   QStringLiteral("gone")}),
              2007003);
}

TEST_F(PhotoLibraryAssetLoaderTest, SimilarPhotosCarryFingerprintsWhenAThumbnailCame)
{
    addFivePhotos();
    // Colors change along both axes, which gives the fingerprint something to work with; the
    // photos from addFivePhotos() are flat gray. The channels stay in range without wrapping: red
    // ends at 190, green at 166 and blue goes down to 42.
    QImage detailed(96, 72, QImage::Format_RGB32);
    for (int x = 0; x < detailed.width(); ++x)
        for (int y = 0; y < detailed.height(); ++y)
            detailed.setPixel(x, y, qRgb(x * 2, (x + y) % 256, 255 - y * 3));
    m_library->entry(QStringLiteral("p2")).image = detailed;
    m_library->entry(QStringLiteral("p3")).delivery = FakePhotoLibrary::Delivery::noImage;
    m_library->entry(QStringLiteral("p4")).asset.creationDateSource = PhotoDateSource::fileTime;
    const auto candidates = m_loader->similarPhotos(2, 10);
    // p3 stays in the list without a fingerprint although its image never came, whereas
    // qualityInputs() leaves such a photo out.
    ASSERT_EQ(candidates.size(), 3);
    EXPECT_EQ(candidates[0].id, QStringLiteral("p2"));
    EXPECT_TRUE(candidates[0].fingerprint.has_value());
    // Eight bytes, so two prints are compared over 64 bits.
    EXPECT_EQ(candidates[0].fingerprint->size(), 8);
    EXPECT_FALSE(candidates[1].fingerprint.has_value());
    // A flat picture has too little detail to fingerprint; its date's source comes along.
    EXPECT_FALSE(candidates[2].fingerprint.has_value());
    EXPECT_EQ(candidates[2].dateSource, PhotoDateSource::fileTime);
    EXPECT_EQ(candidates[0].dateSource, PhotoDateSource::metadata);
    for (const auto& c : candidates) {
        EXPECT_EQ(c.byteCount, 0);
        EXPECT_FALSE(c.mediaKind.has_value());
        EXPECT_EQ(c.duration, 0);
    }
    EXPECT_EQ(m_library->requests().first().targetSize, QSize(72, 72));
    EXPECT_TRUE(m_loader->similarPhotos(5, 10).isEmpty());

    // Here a cancelled token gives an empty list, not the exception that qualityInputs() throws,
    // so a caller can't tell it from a window past the end by the result alone.
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_TRUE(m_loader->similarPhotos(0, 10, cancelled).isEmpty());
}

TEST_F(PhotoLibraryAssetLoaderTest, SmartPickKeepsOnePhotoPerGroupAndFallsBackToTheFirst)
{
    addFivePhotos();
    auto candidate = [](const char* id) { return PhotoLibraryCandidate{QString::fromUtf8(id), {}, 0, {}, {}, 0}; };
    QList<QStringList> seen;
    // Records what it was asked, then picks the last photo it was given. Three inputs make it
    // throw and no inputs make it return nothing, which covers both ways a recommendation can
    // fail.
    m_loader->setBestPhotoRecommender([&](const QList<PhotoQualityInput>& inputs) -> std::optional<QString> {
        seen.append(idsOf(inputs));
        if (inputs.size() == 3)
            throw std::runtime_error("unreadable");
        return inputs.isEmpty() ? std::nullopt : std::optional(inputs.last().assetID);
    });
    // The first group yields p1, the last of its two. The second leaves three found photos, so the
    // recommender throws and the group falls back to its first member, "gone", though that photo
    // has vanished. The third finds no photo and falls back to "deleted1". The last also throws
    // and keeps its first member, p4.
    const QList<SimilarPhotoGroup> groups{
        {{candidate("p0"), candidate("p1")}},
        {{candidate("gone"), candidate("p2"), candidate("p3"), candidate("p4")}},
        {{candidate("deleted1"), candidate("deleted2")}},
        {},
        {{candidate("p4"), candidate("p3"), candidate("p2")}},
    };
    const QSet<QString> keep = m_loader->recommendedSimilarPhotoIDs(groups);
    EXPECT_EQ(keep, (QSet<QString>{"p1", "gone", "deleted1", "p4"}));
    EXPECT_EQ(seen.size(), 4);                           // the empty group asks nothing
    EXPECT_EQ(seen[1], (QStringList{"p2", "p3", "p4"})); // the vanished photo is left out
    EXPECT_EQ(m_library->requests().first().targetSize, QSize(512, 512));
}

TEST_F(PhotoLibraryAssetLoaderTest, SceneCountsAndHitsFollowEachScenesSource)
{
    // Of the five videos, the 4-second one alone counts as short: 6, 30 and 120 seconds are too
    // long, and a duration of 0 doesn't count either.
    m_library->addVideo(QStringLiteral("short"), minutesAgo(1), 4).resources = {
        {PhotoAssetResourceType::video, {}, 1234}};
    m_library->addVideo(QStringLiteral("long"), minutesAgo(2), 6);
    m_library->addVideo(QStringLiteral("still"), minutesAgo(3), 0);
    m_library->addVideo(QStringLiteral("two-minutes"), minutesAgo(4), 120);
    m_library->addVideo(QStringLiteral("front-video"), minutesAgo(5), 30).resources = {
        {PhotoAssetResourceType::video, {}, 5555}};
    m_library->addPhoto(QStringLiteral("selfie"), minutesAgo(6));
    m_library->addPhoto(QStringLiteral("shot-new"), minutesAgo(7));
    m_library->addPhoto(QStringLiteral("shot-old"), kNow.addDays(-31));
    m_library->addPhoto(QStringLiteral("shot-undated"), std::nullopt);
    m_library->addPhoto(QStringLiteral("invoice"), minutesAgo(8));
    m_library->addPhoto(QStringLiteral("barcode-invoice"), minutesAgo(9));
    // Listed with the selfie first although the video is a minute newer, so the hits below show
    // that results are ordered by date and not by album position.
    m_library->setAlbum(PhotoSmartAlbum::selfPortraits, QStringList{"selfie", "front-video"});
    m_library->setAlbum(PhotoSmartAlbum::screenshots, QStringList{"shot-new", "shot-old", "shot-undated"});
    // An album the library doesn't have at all, as opposed to an empty one; it has to give a count
    // of 0 and no hits.
    m_library->setAlbum(PhotoSmartAlbum::screenRecordings, std::nullopt);
    // What the thumbnails show, told apart by their gray value.
    m_library->entry(QStringLiteral("invoice")).image.fill(QColor(1, 1, 1));
    m_library->entry(QStringLiteral("barcode-invoice")).image.fill(QColor(2, 2, 2));
    // Gray 1 stands for a page of text and gray 2 for a page that also has a code; other pictures
    // give no signal. This keeps real image recognition out of the test.
    m_loader->setSceneSignalDetector([](const QImage& image) {
        const int code = qRed(image.pixel(0, 0));
        return PhotoSceneSignals{code == 2, code == 1 || code == 2};
    });

    EXPECT_EQ(m_loader->sceneAssetCount(AlbumSceneFilter::screenRecordings), 0);
    // Counts the scene's source, not its hits: all five videos, of which one turns out to be
    // short. Likewise the three screenshots include one from 31 days ago and one without a date,
    // and neither is a hit for the recent ones.
    EXPECT_EQ(m_loader->sceneAssetCount(AlbumSceneFilter::shortVideos), 5);
    EXPECT_EQ(m_loader->sceneAssetCount(AlbumSceneFilter::selfies), 2);
    EXPECT_EQ(m_loader->sceneAssetCount(AlbumSceneFilter::recentScreenshots), 3);
    // The two scenes that have to look at pixels give no count at all, which is different from a
    // count of 0.
    EXPECT_FALSE(m_loader->sceneAssetCount(AlbumSceneFilter::qrCodes).has_value());
    EXPECT_FALSE(m_loader->sceneAssetCount(AlbumSceneFilter::documents).has_value());

    auto ids = [](const QList<AlbumSceneAsset>& hits) {
        QStringList list;
        for (const auto& hit : hits)
            list.append(hit.id);
        return list;
    };
    const auto shortVideos = m_loader->sceneAssets(AlbumSceneFilter::shortVideos, 0, 500);
    ASSERT_EQ(ids(shortVideos), QStringList{"short"});
    EXPECT_EQ(shortVideos[0].byteCount, 1234);
    EXPECT_EQ(shortVideos[0].mediaKind, PhotoMediaKind::video);

    const auto selfies = m_loader->sceneAssets(AlbumSceneFilter::selfies, 0, 500);
    ASSERT_EQ(ids(selfies), (QStringList{"front-video", "selfie"}));
    // In this list the video carries its measured size, while the photo is left at 0 instead of
    // being estimated.
    EXPECT_EQ(selfies[0].byteCount, 5555);
    EXPECT_EQ(selfies[1].byteCount, 0);
    EXPECT_TRUE(selfies[1].isSelfPortrait);

    EXPECT_EQ(ids(m_loader->sceneAssets(AlbumSceneFilter::recentScreenshots, 0, 500)), QStringList{"shot-new"});
    EXPECT_TRUE(m_loader->sceneAssets(AlbumSceneFilter::screenRecordings, 0, 500).isEmpty());

    const auto documents = m_loader->sceneAssets(AlbumSceneFilter::documents, 0, 500);
    ASSERT_EQ(ids(documents), (QStringList{"invoice", "barcode-invoice"}));
    EXPECT_TRUE(documents[1].hasQRCode); // both signals are kept, whichever scene asked
    const auto codes = m_loader->sceneAssets(AlbumSceneFilter::qrCodes, 0, 500);
    ASSERT_EQ(ids(codes), QStringList{"barcode-invoice"});
    EXPECT_TRUE(codes[0].hasDocumentText);
    for (const auto& request : m_library->requests())
        EXPECT_EQ(request.targetSize, QSize(720, 720)); // only the two image scenes look at pixels

    // The batch form of a resumed scan sees only the scene's own source.
    EXPECT_EQ(ids(m_loader->sceneAssets(AlbumSceneFilter::selfies, QStringList{"invoice", "selfie"})),
              QStringList{"selfie"});
    // Start 7 lies past the five videos, so the result is empty even though a limit of 0 counts as
    // 1 in window().
    EXPECT_TRUE(m_loader->sceneAssets(AlbumSceneFilter::shortVideos, 7, 0).isEmpty());
}

TEST_F(PhotoLibraryAssetLoaderTest, WithoutAccessEverythingIsEmpty)
{
    addFivePhotos();
    // Access is withdrawn with photos already in the library, so the empty results below come from
    // the status and not from a lack of photos. Nothing throws, and the scene count is 0 rather
    // than absent.
    m_library->setStatus(PhotoAuthorizationStatus::denied);
    EXPECT_TRUE(m_loader->qualityInputs(0, 10).isEmpty());
    EXPECT_TRUE(m_loader->similarPhotos(0, 10).isEmpty());
    EXPECT_EQ(m_loader->byteCount({QStringLiteral("p0")}), 0);
    EXPECT_EQ(m_loader->sceneAssetCount(AlbumSceneFilter::shortVideos), 0);
    EXPECT_TRUE(m_loader->imageEntries().isEmpty());
}

// The loader over the folder library, with pictures as a person might copy them into their
// Pictures folder: what the analyses make of them.
class PhotoLibraryLoaderOverFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.ini")));
        // Written before any library is opened, because without access the loader would have
        // nothing to return.
        m_settings->setString(QStringLiteral("photo-library.access"), QStringLiteral("authorized"));
    }

    // A fresh library over its own folder.
    void openLibrary(const QString& name)
    {
        // Folder, database and thumbnail cache are all named after the library, so two libraries
        // opened in one test share just the settings. The database and cache lie beside the
        // folder, not in it, which leaves nothing but the written pictures inside.
        m_folder = m_dir.filePath(name);
        ASSERT_TRUE(QDir().mkpath(m_folder));
        FolderPhotoLibrary::Options options;
        options.libraryFolder = m_folder;
        options.databasePath = m_dir.filePath(name + QStringLiteral(".sqlite"));
        options.thumbnailCacheFolder = m_dir.filePath(name + QStringLiteral("-cache"));
        // A plain pointer that passes no ownership, so the settings have to outlive the library.
        options.settings = m_settings.get();
        m_library = std::make_shared<FolderPhotoLibrary>(options);
        m_loader = std::make_unique<PhotoLibraryAssetLoader>(m_library);
    }

    // Writes a picture, with an EXIF capture date when one is given, and gives it a file time.
    void write(const QString& name, const QImage& image, const QDateTime& fileTime, const char* exifDate = nullptr)
    {
        // The order matters: the picture must exist before Exiv2 can open it, and the file time is
        // set last because saving the picture and writing its metadata both change it. A failed
        // assertion leaves this helper, not the calling test.
        const QString path = m_folder + u'/' + name;
        ASSERT_TRUE(image.save(path));
        if (exifDate) {
            auto file = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
            file->readMetadata();
            // A copy, so the changes reach the file through setExifData() and writeMetadata().
            Exiv2::ExifData exif = file->exifData();
            PhotoFileTestFiles::fillExif(exif, PhotoFileTestFiles::dated(exifDate));
            file->setExifData(exif);
            file->writeMetadata();
        }
        QFile written(path);
        // Setting a file time needs an open file, and ReadWrite opens it without emptying it as
        // WriteOnly would.
        ASSERT_TRUE(written.open(QIODevice::ReadWrite));
        ASSERT_TRUE(written.setFileTime(fileTime, QFileDevice::FileModificationTime));
    }

    // A window of 100 takes in every picture these tests write, at most nine, with a single call.
    QList<BurstPhotoGroup> rapidShots() const
    {
        return PhotoQualityAnalysisService(nullptr).burstGroups(m_loader->qualityInputs(0, 100),
                                                                BurstDiscoveryMode::includingRapidShots, 2.0);
    }
    QList<SimilarPhotoGroup> similarGroups() const
    {
        return PhotoLibraryAnalysisService::similarGroups(m_loader->similarPhotos(0, 100), 5, 300);
    }

    // Members are destroyed from the bottom up: loader and library go first, then the settings the
    // library points to, and the directory with all their files last.
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    QString m_folder;
    std::shared_ptr<FolderPhotoLibrary> m_library;
    std::unique_ptr<PhotoLibraryAssetLoader> m_loader;
};

// Unrelated scenes with plenty of detail.
QImage scene(int kind)
{
    // Drawn by calculation alone, so the same kind gives the same pixels each time; the tests use
    // this to write a second copy of a picture.
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Kind 0 is a ramp from left to right, kind 1 a ramp from top to bottom, kind 2 a
            // checkerboard with 40-pixel squares, and other values give diagonal stripes. The
            // ramps divide by the last index, so they run from 0 to 255 exactly.
            const int level = kind == 0   ? x * 255 / 319
                              : kind == 1 ? y * 255 / 239
                              : kind == 2 ? ((x / 40 + y / 40) % 2 ? 220 : 30)
                                          : ((x + y) / 25 % 2 ? 200 : 60);
            image.setPixel(x, y, qRgb(level, (level + 60 * kind) % 256, 255 - level));
        }
    }
    return image;
}

// A phone screenshot: blank, or a white page with lines of text.
QImage screenshot(int lines)
{
    QImage image(1170, 2532, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font;
    // Set in pixels and not in points, so the text size doesn't depend on the screen's resolution.
    font.setPixelSize(39);
    painter.setFont(font);
    for (int line = 0; line < lines; ++line)
        painter.drawText(98, 253 + line * 58, QStringLiteral("The quick brown fox jumps over the lazy dog, twice"));
    return image;
}

TEST_F(PhotoLibraryLoaderOverFolderTest, PhotosCopiedInTogetherAreNotTakenTogether)
{
    // Four scenes and a second copy of the first, written within a second: copied in together
    // without capture dates, or taken a second apart by a camera. The file times never make
    // rapid shots, but the two copies of one scene are alike by content either way.
    const QDateTime copiedAt = QDateTime::currentDateTime().addSecs(-3600);
    // Five files are written for each row, and photo4 repeats the scene of photo0 because 4 % 4 is
    // 0. These two make the one similar group in both rows.
    const struct {
        const char* name;
        bool exif;
        qsizetype rapidShotGroups;
        qsizetype similarGroups;
    } cases[] = {
        {"copied", false, 0, 1},
        {"taken", true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openLibrary(QString::fromUtf8(c.name));
        for (int i = 0; i < 5; ++i) {
            // The seconds are padded to two digits, so photo3 gets 2024:05:01 10:00:03. The bytes
            // are kept in a variable because write() receives a bare pointer to them.
            const QByteArray date = QStringLiteral("2024:05:01 10:00:%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
            // File times run from 0 to 600 ms after copiedAt, closer together than the one-second
            // steps of the EXIF dates, so a loader that trusted them would find rapid shots in the
            // first row.
            write(QStringLiteral("photo%1.jpg").arg(i), scene(i % 4), copiedAt.addMSecs(i * 150),
                  c.exif ? date.constData() : nullptr);
        }
        const auto rapid = rapidShots();
        EXPECT_EQ(rapid.size(), c.rapidShotGroups);
        // With no group there is no first one to look at; the first row expects exactly that.
        if (!rapid.isEmpty()) {
            EXPECT_EQ(rapid.first().candidates.size(), 5);
        }
        EXPECT_EQ(similarGroups().size(), c.similarGroups);
    }
}

TEST_F(PhotoLibraryLoaderOverFolderTest, NamedScreenshotsTakeTheirNameDatesAndAPageOfTextIsNoBlankOne)
{
    // Taken a minute or so apart, by their names: two blank screenshots and a page with two
    // lines of text, whose fingerprints lie within a few bits of each other.
    openLibrary(QStringLiteral("screenshots"));
    // One file time for all three, so the dates expected below can't have come from it.
    const QDateTime copiedAt = QDateTime::currentDateTime().addSecs(-60);
    write(QStringLiteral("Screenshot_20250101-101010.png"), screenshot(0), copiedAt);
    write(QStringLiteral("Screenshot_20250101-101100.png"), screenshot(2), copiedAt);
    write(QStringLiteral("Screenshot_20250101-101130.png"), screenshot(0), copiedAt);

    QStringList times;
    for (const PhotoAsset& asset : m_library->fetchAssets(PhotoAssetMediaType::image, {true, std::nullopt})) {
        EXPECT_EQ(asset.creationDateSource, PhotoDateSource::fileName);
        // The names give no time zone and are read as local time, so the comparison is made in
        // local time and holds on a machine in any zone.
        times.append(asset.creationDate->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    EXPECT_EQ(times, (QStringList{"2025-01-01 10:11:30", "2025-01-01 10:11:00", "2025-01-01 10:10:10"}));
    // The two blank screenshots have equal pixels and are 80 seconds apart, well within the 300
    // allowed, yet they don't form a group either.
    EXPECT_TRUE(similarGroups().isEmpty());
}

TEST_F(PhotoLibraryLoaderOverFolderTest, AResumedScanTakesPhotosAddedLaterWithOlderDates)
{
    openLibrary(QStringLiteral("resume"));
    const QDateTime copiedAt = QDateTime::currentDateTime().addSecs(-600);
    for (int i = 0; i < 6; ++i) {
        // Dates run in steps of two days, from May 10 for IMG_0 to May 20 for IMG_5. The odd days
        // between them are left free for the photos imported later.
        const QByteArray date = QStringLiteral("2024:05:%1 10:00:00").arg(10 + 2 * i).toLatin1();
        write(QStringLiteral("IMG_%1.jpg").arg(i), scene(i % 4), copiedAt, date.constData());
    }
    PhotoLibraryScanProgressStore store(*m_settings);
    const auto task = PhotoLibraryScanTask::blurryPhotos;
    QMap<QString, int> scanned;
    // One step of a resumable scan: list the library, read the saved progress, take up to `size`
    // pending photos, count them and save the new progress. Progress is read back from the store
    // each time and not kept in memory, as a scan started anew would have to do. The returned size
    // is 0 once nothing is pending.
    const auto scanBatch = [&](qsizetype size) {
        const QList<PhotoLibraryScanEntry> current = m_loader->imageEntries();
        const auto stored = store.storedProgress(task);
        const auto batch = PhotoLibraryScanProgress::pendingPhotos(stored, current).mid(0, size);
        for (const PhotoLibraryScanEntry& entry : batch)
            ++scanned[entry.id];
        store.save(PhotoLibraryScanProgress::afterBatch(stored, current, batch), task);
        return batch.size();
    };
    ASSERT_EQ(scanBatch(4), 4); // the newest four: May 20 back to May 14

    // Imported afterwards: photos taken within the scanned days, and one older than all.
    for (const char* date : {"2024:05:15 10:00:00", "2024:05:17 10:00:00", "2024:05:01 10:00:00"}) {
        // Characters 8 and 9 of the date are the day, so the first file becomes later-15.jpg.
        const QString name = QStringLiteral("later-%1.jpg").arg(QString::fromLatin1(date).mid(8, 2));
        write(name, scene(2), copiedAt, date);
    }
    // Has to come before the next batch, so that the listing includes the three files just
    // written.
    m_library->refresh();
    // Five photos are pending now: May 12 and 10 from the start, and the three new ones. Batches
    // of two take them in three rounds, and a fourth finds nothing and ends the loop. It ends
    // because saved progress marks a batch as done.
    while (scanBatch(2) > 0) {
    }
    // Six photos plus three make nine. The set of all counts being just {1} means that none was
    // scanned twice; a scan that remembered nothing but the oldest date reached, May 14, would
    // have missed the photos of May 15 and 17.
    EXPECT_EQ(scanned.size(), 9);
    EXPECT_EQ(QSet<int>(scanned.cbegin(), scanned.cend()), QSet<int>{1});
}

} // namespace
