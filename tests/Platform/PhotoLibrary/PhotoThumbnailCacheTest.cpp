/*
 * Exercises a thumbnail cache that keeps pictures in memory and as files in a folder, with a
 * temporary folder made anew for each test. Pictures go in through insert, or through thumbnail,
 * which renders the file on a miss; find gets them back under a key that holds the asset, size,
 * mode and file state. A second cache on the same folder starts with empty memory, so the tests
 * use one to see what reached the disk. Memory and disk have separate limits, which some tests
 * shrink to force evictions and trims.
 */
#include "Platform/PhotoLibrary/PhotoThumbnailCache.h"

#include "Core/Services/ImageTestFiles.h"
#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"
#include "Support/TreeDigest.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Mode = PhotoImageContentMode;

QImage solid(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Makes a key without touching a file. Equal arguments give equal keys, so a test can insert with
// one key and find with another built later. The mode and the last number stay fixed.
PhotoThumbnailKey key(const QString& assetId, int side = 96, qint64 modified = 1000)
{
    return {assetId, QSize(side, side), Mode::aspectFill, modified, 4096};
}

// Hidden files are listed too, so anything left behind under a dot name shows up in the counts.
// Links to folders met on the way are not followed, and the order is undefined: the last path need
// not be the newest file.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

// Images in different formats can compare unequal, and a picture read back from a file may not
// have the format it was stored from, so both are brought to RGB32 first.
bool samePixels(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

class PhotoThumbnailCacheTest : public ::testing::Test {
protected:
    QString cacheFolder() const { return m_folder.filePath(QStringLiteral("thumbnails")); }
    QString file(const QString& name) const { return m_folder.filePath(name); }
    QTemporaryDir m_folder;
};

TEST_F(PhotoThumbnailCacheTest, RendersOnceThenHitsUntilTheFileChanges)
{
    const QString photo = file(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(ImageTestFiles::markedImage(800, 600).save(photo, "JPEG", 90));
    PhotoThumbnailCache cache(cacheFolder());
    // The mask keeps the bits of owner, user, group and others, so equality also demands that
    // group and others have none. Qt reports the current user's rights apart from the owner's,
    // hence both sets.
    EXPECT_EQ(QFileInfo(cacheFolder()).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                   | QFile::ReadUser | QFile::WriteUser
                                                                   | QFile::ExeUser);

    const PhotoThumbnailKey before =
        PhotoThumbnailKey::forFile(QStringLiteral("a1"), photo, {96, 96}, Mode::aspectFill);
    EXPECT_FALSE(cache.find(before));
    const auto rendered = cache.thumbnail(before, photo, false);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->size(), QSize(128, 96));
    const auto hit = cache.find(before);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(samePixels(*hit, *rendered));

    // The photo is edited: same id, new modification time.
    QFile edited(photo);
    // ReadWrite does not truncate, so the size stays the same and the time alone has to make the
    // new key differ.
    ASSERT_TRUE(edited.open(QIODevice::ReadWrite));
    ASSERT_TRUE(edited.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    edited.close();
    const PhotoThumbnailKey after = PhotoThumbnailKey::forFile(QStringLiteral("a1"), photo, {96, 96}, Mode::aspectFill);
    EXPECT_NE(after, before);
    EXPECT_FALSE(cache.find(after));

    // The new version's thumbnail replaces the old one on disk.
    ASSERT_TRUE(cache.thumbnail(after, photo, false));
    EXPECT_EQ(filesBelow(cacheFolder()).size(), 1);
}

// Orientation 6 shows the stored 1600 x 1200 picture as 1200 x 1600, so the small thumbnail is 96
// x 128. It must come back exactly, the large one only nearly.
TEST_F(PhotoThumbnailCacheTest, DiskCopySurvivesANewCacheWithTheSamePixels)
{
    const QString photo = file(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(ImageTestFiles::writeOrientedJpeg(photo, ImageTestFiles::markedImage(1600, 1200), 6));
    const auto small = PhotoThumbnailRenderer::render(photo, false, {96, 96}, Mode::aspectFill);
    const auto large = PhotoThumbnailRenderer::render(photo, false, {512, 512}, Mode::aspectFill);
    ASSERT_TRUE(small && large);
    const QString id = QStringLiteral("../../IMG_0001.JPG");
    {
        // The block ends this cache's life, so the finds below cannot be served from its memory.
        PhotoThumbnailCache cache(cacheFolder());
        ASSERT_TRUE(cache.insert(key(id, 96), *small));
        ASSERT_TRUE(cache.insert(key(id, 512), *large));
    }
    // Asset ids never become paths.
    const QStringList files = filesBelow(cacheFolder());
    ASSERT_EQ(files.size(), 2);
    for (const QString& path : files) {
        EXPECT_TRUE(path.startsWith(cacheFolder() + QLatin1Char('/')));
        EXPECT_FALSE(path.contains(QStringLiteral("IMG_0001")));
    }

    PhotoThumbnailCache reopened(cacheFolder());
    const auto smallAgain = reopened.find(key(id, 96));
    ASSERT_TRUE(smallAgain);
    EXPECT_TRUE(samePixels(*smallAgain, *small)); // lossless
    const auto largeAgain = reopened.find(key(id, 512));
    ASSERT_TRUE(largeAgain);
    EXPECT_EQ(largeAgain->size(), large->size()); // JPEG: close, not equal
    // The stored top-left marker belongs at the top right under orientation 6. Finding it there
    // shows that the disk copy is upright and is not turned again on reading.
    EXPECT_TRUE(ImageTestFiles::isMarker(largeAgain->pixel(largeAgain->width() - 10, 10)));
    EXPECT_FALSE(reopened.find(key(id, 720)));
}

// After 0, 1 and 2 go in and 0 is read, the order from least recent use is 1, 2, 0. Inserting 3
// must push out 1; eviction by insertion order would drop 0 instead.
TEST_F(PhotoThumbnailCacheTest, MemoryStaysWithinItsBoundLeastRecentlyUsedFirst)
{
    const QImage one = solid(64, 64, qRgb(1, 2, 3));
    PhotoThumbnailCache::Limits limits;
    // Each picture takes 64 x 64 x 4 = 16384 bytes, so three fit exactly in 49152 and a fourth
    // forces one out.
    limits.memoryBytes = 3 * one.sizeInBytes();
    PhotoThumbnailCache cache(QString(), limits); // memory only

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(cache.insert(key(QString::number(i)), solid(64, 64, qRgb(i, 0, 0))));
    ASSERT_TRUE(cache.find(key(QStringLiteral("0")))); // now the most recently used
    ASSERT_TRUE(cache.insert(key(QStringLiteral("3")), solid(64, 64, qRgb(3, 0, 0))));

    EXPECT_LE(cache.memoryBytes(), limits.memoryBytes);
    EXPECT_TRUE(cache.find(key(QStringLiteral("0"))));
    EXPECT_FALSE(cache.find(key(QStringLiteral("1"))));
    EXPECT_TRUE(cache.find(key(QStringLiteral("2"))));
    EXPECT_TRUE(cache.find(key(QStringLiteral("3"))));

    // A thumbnail larger than the whole bound is not kept in memory.
    cache.insert(key(QStringLiteral("huge")), solid(200, 200, qRgb(0, 0, 0)));
    EXPECT_LE(cache.memoryBytes(), limits.memoryBytes);
}

// Recency on disk is carried by the files' modification times, which is why the test can set it
// and why a find has to refresh it.
TEST_F(PhotoThumbnailCacheTest, DiskStaysWithinItsBoundLeastRecentlyUsedFirst)
{
    PhotoThumbnailCache::Limits limits;
    limits.memoryBytes = 0; // every find reads the disk
    PhotoThumbnailCache cache(cacheFolder(), limits);

    // The files of assets 0, 1, 2, last used in that order.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(cache.insert(key(QString::number(i)), solid(96, 96, qRgb(100 + i, 60, 60))));
        const QStringList files = filesBelow(cacheFolder());
        // The listing has no fixed order, so the new file is recognised as the one not seen
        // before. It goes to the end, which makes paths[i] the file of asset i.
        for (const QString& path : files)
            if (!paths.contains(path))
                paths.append(path);
        QFile f(paths.last());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Gives the files ages of 300, 200 and 100 seconds; files written in quick succession
        // could otherwise share a time and leave the order open.
        ASSERT_TRUE(f.setFileTime(now.addSecs(-300 + 100 * i), QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(paths.size(), 3);
    // Reading asset 0 makes asset 1 the least recently used.
    ASSERT_TRUE(cache.find(key(QStringLiteral("0"))));

    // Room for two and a half files (of nearly equal size).
    limits.diskBytes = QFileInfo(paths[0]).size() * 5 / 2;
    // If each file had 400 bytes the limit would be 1000: three files at 1200 are too many, two at
    // 800 fit, so one removal must be enough. This cache wrote none of them, so trimDisk has to
    // take stock of the folder itself.
    PhotoThumbnailCache bounded(cacheFolder(), limits);
    bounded.trimDisk();
    EXPECT_TRUE(QFile::exists(paths[0]));
    EXPECT_FALSE(QFile::exists(paths[1]));
    EXPECT_TRUE(QFile::exists(paths[2]));
    EXPECT_FALSE(bounded.find(key(QStringLiteral("1"))));

    // Inserts keep the bound too, trimming once what they added passes it.
    PhotoThumbnailCache inserting(cacheFolder(), limits);
    for (int i = 3; i < 9; ++i)
        ASSERT_TRUE(inserting.insert(key(QString::number(i)), solid(96, 96, qRgb(100 + i, 60, 60))));
    qint64 total = 0;
    for (const QString& path : filesBelow(cacheFolder()))
        total += QFileInfo(path).size();
    // Trims wait for enough new bytes, so the folder may stand above the bound in between. One
    // file's size is allowed for that, about 3.5 files in all, where eight would lie here
    // untrimmed.
    EXPECT_LE(total, limits.diskBytes + QFileInfo(paths[0]).size());
}

TEST_F(PhotoThumbnailCacheTest, RemoveAssetForgetsOnlyThatAsset)
{
    PhotoThumbnailCache cache(cacheFolder());
    ASSERT_TRUE(cache.insert(key(QStringLiteral("gone"), 96), solid(96, 96, qRgb(9, 9, 9))));
    ASSERT_TRUE(cache.insert(key(QStringLiteral("gone"), 512), solid(512, 384, qRgb(9, 9, 9))));
    ASSERT_TRUE(cache.insert(key(QStringLiteral("kept")), solid(96, 96, qRgb(7, 7, 7))));

    cache.removeAsset(QStringLiteral("gone"));
    EXPECT_FALSE(cache.find(key(QStringLiteral("gone"), 96)));
    EXPECT_FALSE(cache.find(key(QStringLiteral("gone"), 512)));
    EXPECT_TRUE(cache.find(key(QStringLiteral("kept"))));
    PhotoThumbnailCache reopened(cacheFolder());
    EXPECT_FALSE(reopened.find(key(QStringLiteral("gone"), 96)));
    EXPECT_TRUE(reopened.find(key(QStringLiteral("kept"))));
    // Counting files also catches a leftover that no key reaches any more.
    EXPECT_EQ(filesBelow(cacheFolder()).size(), 1);
}

TEST_F(PhotoThumbnailCacheTest, UnreadableCacheFileIsAMissAndIsRemoved)
{
    {
        PhotoThumbnailCache cache(cacheFolder());
        ASSERT_TRUE(cache.insert(key(QStringLiteral("x")), solid(96, 96, qRgb(1, 1, 1))));
    }
    const QStringList files = filesBelow(cacheFolder());
    ASSERT_EQ(files.size(), 1);
    // The bytes begin like a PNG and then break off, so the decoding itself has to fail. The path
    // is unchanged, so the key still leads to this file.
    ASSERT_TRUE(ImageTestFiles::writeText(files.first(), QByteArray("\x89PNG\r\n\x1a\n broken", 16)));

    PhotoThumbnailCache reopened(cacheFolder());
    EXPECT_FALSE(reopened.find(key(QStringLiteral("x"))));
    EXPECT_FALSE(QFile::exists(files.first()));
    // It can be stored again afterwards.
    ASSERT_TRUE(reopened.insert(key(QStringLiteral("x")), solid(96, 96, qRgb(1, 1, 1))));
    EXPECT_TRUE(PhotoThumbnailCache(cacheFolder()).find(key(QStringLiteral("x"))));
}

// Eight threads work on the same 60 keys, 20 assets in 3 versions, and each pair has its own
// colour. A reader that got another version's picture, or a half-written file, would therefore see
// the wrong pixel or size.
TEST_F(PhotoThumbnailCacheTest, ConcurrentInsertsAndFindsStayConsistent)
{
    PhotoThumbnailCache::Limits limits;
    limits.memoryBytes = 6 * 48 * 48 * 4; // small, so that threads also read from disk
    limits.diskBytes = 4 * 1024;          // small, so that trims run among the inserts
    PhotoThumbnailCache cache(cacheFolder(), limits);
    auto colourOf = [](int asset, int version) { return qRgb(asset * 10, version * 50, 100); };

    std::atomic<int> wrong{0};
    std::atomic<int> hits{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 150; ++i) {
                // As 7 and 20 share no factor, a thread visits all 20 assets in 20 rounds, then
                // moves to the next version. For t = 1 and i = 22 the asset is 155 % 20 = 15 and
                // the version (1 + 1) % 3 = 2, so the colour is (150, 100, 100) and the round is a
                // find.
                const int asset = (i * 7 + t) % 20;
                const int version = (i / 20 + t) % 3;
                const PhotoThumbnailKey k = key(QStringLiteral("asset-%1").arg(asset), 48, 1000 + version);
                // A third of the rounds insert. Removals come at i = 0, 37, 74, 111 and 148 unless
                // that round inserts, seldom enough to leave something to find.
                if ((i + t) % 3 == 0) {
                    cache.insert(k, solid(48, 48, colourOf(asset, version)));
                } else if (i % 37 == 0) {
                    cache.removeAsset(k.assetId);
                } else if (const auto found = cache.find(k)) {
                    ++hits;
                    // Exact equality can be asked for because thumbnails this small come back
                    // lossless, from disk as well as from memory.
                    if (found->size() != QSize(48, 48) || found->pixel(20, 20) != colourOf(asset, version))
                        ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(hits.load(), 0);
    EXPECT_LE(cache.memoryBytes(), limits.memoryBytes);
    // Whatever is left on disk reads back whole.
    PhotoThumbnailCache reopened(cacheFolder());
    for (int asset = 0; asset < 20; ++asset) {
        for (int version = 0; version < 3; ++version) {
            // A miss is fine, since trims, removals and other versions drop files; only a wrong
            // picture is a failure.
            if (const auto found = reopened.find(key(QStringLiteral("asset-%1").arg(asset), 48, 1000 + version))) {
                EXPECT_EQ(found->pixel(20, 20), colourOf(asset, version));
            }
        }
    }
}

TEST_F(PhotoThumbnailCacheTest, LinksInTheCacheNeverLeadItOutside)
{
    // An outside folder with pictures, some named as the cache names its files.
    const QString outside = file(QStringLiteral("Pictures"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(solid(32, 32, qRgb(200, 0, 0)).save(outside + QStringLiteral("/holiday.png")));
    const PhotoThumbnailKey victim = key(QStringLiteral("victim"));
    const PhotoThumbnailKey other = key(QStringLiteral("other"));
    const QImage picture = solid(96, 96, qRgb(5, 5, 5));

    enum class Trap { linkedCacheFolder, linkedAssetFolder, linkedThumbnailFile };
    for (const Trap trap : {Trap::linkedCacheFolder, Trap::linkedAssetFolder, Trap::linkedThumbnailFile}) {
        SCOPED_TRACE(int(trap));
        const QString folder = file(QStringLiteral("cache-%1").arg(int(trap)));
        // Lay the cache out once to learn its names, then plant the link.
        QString assetFolder;
        QString thumbnail;
        {
            PhotoThumbnailCache cache(folder);
            ASSERT_TRUE(cache.insert(victim, picture));
            const QStringList files = filesBelow(folder);
            ASSERT_EQ(files.size(), 1);
            thumbnail = files.first();
            assetFolder = QFileInfo(thumbnail).path();
        }
        // It bears the thumbnail's own name, so with the asset folder linked the thumbnail's path
        // leads straight to this file, and a read, overwrite or delete through the link would hit
        // it.
        const QString decoy = outside + u'/' + QFileInfo(thumbnail).fileName();
        ASSERT_TRUE(ImageTestFiles::writeText(decoy, "not a thumbnail, but the user's file"));
        switch (trap) {
        case Trap::linkedCacheFolder:
            ASSERT_TRUE(QDir(folder).removeRecursively());
            ASSERT_TRUE(QFile::link(outside, folder));
            break;
        case Trap::linkedAssetFolder:
            ASSERT_TRUE(QDir(assetFolder).removeRecursively());
            ASSERT_TRUE(QFile::link(outside, assetFolder));
            break;
        case Trap::linkedThumbnailFile:
            ASSERT_TRUE(QFile::remove(thumbnail));
            ASSERT_TRUE(QFile::link(decoy, thumbnail));
            break;
        }
        // Taken once the decoy and the link are in place, so a later difference can come only from
        // the cache.
        const QByteArray before = treeDigest(outside);

        PhotoThumbnailCache::Limits tiny;
        tiny.diskBytes = 1; // every trim empties the cache
        PhotoThumbnailCache cache(folder, tiny);
        EXPECT_EQ(cache.usesDisk(), trap != Trap::linkedCacheFolder);
        EXPECT_FALSE(cache.find(victim)); // never the linked file's contents
        EXPECT_TRUE(cache.insert(other, picture));
        EXPECT_TRUE(cache.insert(victim, picture));
        EXPECT_TRUE(cache.find(victim)); // from memory at worst
        cache.trimDisk();
        cache.removeAsset(QStringLiteral("victim"));
        cache.removeAsset(QStringLiteral("other"));

        EXPECT_EQ(treeDigest(outside), before);
        // With the cache folder itself linked, listing it would show the outside pictures, which
        // must still be there, so emptiness is asked for only in the other cases.
        if (trap != Trap::linkedCacheFolder) {
            EXPECT_TRUE(filesBelow(folder).isEmpty());
        }
        QFile::remove(decoy);
    }
}

// Overwrites part of the file's middle, keeping its size and modification time: the file no
// longer decodes, yet its cache key is unchanged.
bool damageKeepingKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    const qint64 middle = file.size() / 2;
    // The flush must come before the time is set, or buffered bytes written later would change it
    // again. The size is kept only if 4096 bytes follow the middle, so the file must hold at least
    // 8192.
    return file.seek(middle) && file.write(QByteArray(4096, '\0')) == 4096 && file.flush()
           && file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// One decode has to serve later sizes through a larger rendering kept on disk. Once the file is
// damaged, a thumbnail that still arrives cannot have been decoded from it.
TEST_F(PhotoThumbnailCacheTest, ALargePictureIsDecodedOnceForAllItsThumbnails)
{
    // More pixels than SharedImageProcessingContext::largeDecodePixels, in a format that cannot
    // be decoded at a reduced size.
    const QString photo = file(QStringLiteral("large.png"));
    const QSize full(4200, 4200);
    ASSERT_TRUE(ImageTestFiles::markedImage(full.width(), full.height()).save(photo, "PNG"));
    // Stops here if 4200 x 4200, or 17,640,000 pixels, no longer counts as large, since the rest
    // would then test another path.
    ASSERT_EQ(PhotoThumbnailRenderer::largePictureSize(photo), full);
    const auto keyOf = [&photo](const QSize& target, Mode mode) {
        return PhotoThumbnailKey::forFile(QStringLiteral("large"), photo, target, mode);
    };
    // The temporary cache ends with this statement and takes its memory along. Only 96 x 96 is
    // asked for, yet the larger sizes below must be served from what this call stores.
    ASSERT_TRUE(PhotoThumbnailCache(cacheFolder()).thumbnail(keyOf({96, 96}, Mode::aspectFill), photo, false));

    // From here on the file cannot be decoded: every thumbnail below has to come from the one
    // decode above, through the disk cache of a new session.
    ASSERT_TRUE(damageKeepingKey(photo));
    ASSERT_FALSE(PhotoThumbnailRenderer::render(photo, false, {96, 96}, Mode::aspectFill));
    PhotoThumbnailCache cache(cacheFolder());
    const struct {
        QSize target;
        Mode mode;
    } sizes[] = {{{72, 72}, Mode::aspectFill},
                 {{512, 512}, Mode::aspectFill},
                 {{720, 720}, Mode::aspectFill},
                 {{300, 200}, Mode::aspectFit},
                 {{PhotoThumbnailCache::sourceSide, PhotoThumbnailCache::sourceSide}, Mode::aspectFit}};
    for (const auto& size : sizes) {
        const auto thumbnail = cache.thumbnail(keyOf(size.target, size.mode), photo, false);
        ASSERT_TRUE(thumbnail) << size.target.width();
        EXPECT_EQ(thumbnail->size(), PhotoThumbnailRenderer::scaledSize(full, size.target, size.mode));
        EXPECT_TRUE(ImageTestFiles::isMarker(thumbnail->pixel(1, 1))) << size.target.width();
        EXPECT_TRUE(ImageTestFiles::isFill(thumbnail->pixel(thumbnail->width() - 2, thumbnail->height() - 2)));
    }
    // Only a thumbnail larger than that one rendering decodes the file again.
    EXPECT_FALSE(cache.thumbnail(keyOf({4096, 4096}, Mode::aspectFit), photo, false));
}

} // namespace

// Thumbnails of two large pictures asked for from several threads at once, as two scans of one
// library ask: every request ends with the right picture at the right size, however the decodes
// wait for one another and hand their memory back.
TEST_F(PhotoThumbnailCacheTest, LargePicturesAskedForAtOnceAllArrive)
{
    // Different shapes let the result sizes tell the pictures apart: fitted into 1024 x 1024, the
    // first gives 1024 x 1024 and the second about 976 x 1024.
    const QSize sizes[] = {{4200, 4200}, {4100, 4300}};
    QStringList photos;
    for (const QSize& size : sizes) {
        photos.append(file(QStringLiteral("large-%1.png").arg(photos.size())));
        ASSERT_TRUE(ImageTestFiles::markedImage(size.width(), size.height()).save(photos.last(), "PNG"));
        ASSERT_EQ(PhotoThumbnailRenderer::largePictureSize(photos.last()), size);
    }
    PhotoThumbnailCache cache(cacheFolder());
    struct Request {
        int photo;
        QSize target;
        Mode mode;
    };
    const Request requests[] = {{0, {96, 96}, Mode::aspectFill},    {0, {720, 720}, Mode::aspectFill},
                                {1, {72, 72}, Mode::aspectFill},    {1, {512, 512}, Mode::aspectFill},
                                {0, {1024, 1024}, Mode::aspectFit}, {1, {1024, 1024}, Mode::aspectFit}};
    // Sized in advance, so each thread writes to its own element, none of them moves, and no lock
    // is needed.
    std::vector<std::optional<QImage>> results(std::size(requests));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(requests); ++i) {
        threads.emplace_back([&, i] {
            const Request& r = requests[i];
            const QString id = QStringLiteral("large-%1").arg(r.photo);
            results[i] = cache.thumbnail(PhotoThumbnailKey::forFile(id, photos[r.photo], r.target, r.mode),
                                         photos[r.photo], false);
        });
    }
    // The checks wait for the join: an ASSERT returning earlier would destroy threads still
    // joinable, which ends the program.
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < std::size(requests); ++i) {
        const Request& r = requests[i];
        SCOPED_TRACE(testing::Message() << "photo " << r.photo << " target " << r.target.width());
        ASSERT_TRUE(results[i]);
        EXPECT_EQ(results[i]->size(), PhotoThumbnailRenderer::scaledSize(sizes[r.photo], r.target, r.mode));
        EXPECT_TRUE(ImageTestFiles::isMarker(results[i]->pixel(1, 1)));
        EXPECT_TRUE(ImageTestFiles::isFill(results[i]->pixel(results[i]->width() - 2, results[i]->height() - 2)));
    }
}
