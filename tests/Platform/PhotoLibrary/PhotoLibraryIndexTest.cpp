/*
 * Checks how the photo library index turns a folder of real pictures and movies into assets, and
 * how little it reads again on later refreshes. The fixture writes a small library and names a
 * database beside it; a test then opens an index, refreshes it and compares assets, counts and ids
 * with the files on disk. A read observer logs the files the index opens, which is how the tests
 * tell a remembered file from one read anew. Closing and reopening an index on the same database
 * shows what is persistent.
 */
#include "Platform/PhotoLibrary/PhotoLibraryIndex.h"

#include "Platform/PhotoLibrary/PhotoFileTestFiles.h"
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeleted.h"
#include "Support/VideoTestFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Saves a plain green JPEG and then adds the capture date through exiv2. A null date stops after
// the save and leaves a picture without EXIF, which the tests need to see the index fall back to a
// date from the file name or the file time.
bool writeJpeg(const QString& path, const QSize& size, const char* dateTimeOriginal)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    if (!image.save(path, "JPEG", 90))
        return false;
    if (!dateTimeOriginal)
        return true;
    try {
        auto file = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
        file->readMetadata();
        Exiv2::ExifData exif = file->exifData();
        exif["Exif.Photo.DateTimeOriginal"] = std::string(dateTimeOriginal);
        file->setExifData(exif);
        file->writeMetadata();
        return true;
    } catch (...) {
        return false;
    }
}

// Replaces whatever the file held. Empty input counts as success and leaves an empty file, since 0
// bytes written equals a size of 0; a short write returns false.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class PhotoLibraryIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library holds eight pictures and movies by extension, plus a text file. Two of the
        // eight do not decode and one movie belongs to a still, which leaves the five assets that
        // the tests count from. Adding a file here shifts those totals in several tests.
        ASSERT_TRUE(m_dir.isValid());
        m_library = m_dir.filePath(QStringLiteral("Pictures"));
        ASSERT_TRUE(QDir().mkpath(m_library + QStringLiteral("/Trip")));
        ASSERT_TRUE(writeJpeg(file("Trip/IMG_0001.jpg"), {64, 48}, "2023:07:14 10:20:30"));
        ASSERT_TRUE(writeJpeg(file("Trip/IMG_0002.JPG"), {40, 30}, "2023:07:14 11:00:00"));
        VideoTestFiles::MovieOptions movie;
        movie.container = "mov";
        movie.frames = 5;
        ASSERT_TRUE(VideoTestFiles::writeVideo(file("Trip/IMG_0002.MOV"), movie));
        ASSERT_TRUE(writeJpeg(file("IMG_0100_BURST20240101120000_COVER.jpg"), {32, 32}, "2024:01:01 12:00:00"));
        ASSERT_TRUE(QImage(20, 10, QImage::Format_RGB32).save(file("Screenshot 2024-02-03.png")));
        ASSERT_TRUE(writeBytes(file("broken.jpg"), QByteArray("this is text, not a picture")));
        ASSERT_TRUE(writeBytes(file("Screen Recording 2024-03-04.mp4"), QByteArray("no video here")));
        // No EXIF here, so the name is the only place that gives this capture time.
        ASSERT_TRUE(writeJpeg(file("Screenshot_20250101-101010.jpg"), {24, 48}, nullptr));
        ASSERT_TRUE(writeBytes(file("notes.txt"), QByteArray("ignored")));
        // The database lies outside the Pictures folder, so the walk never meets it. Its "data"
        // folder is not created here; the tests expect the index to open all the same.
        m_database = m_dir.filePath(QStringLiteral("data/photo-library.sqlite"));
    }

    // Works only after SetUp has set m_library. The path need not exist, so it also serves for
    // files about to be written.
    QString file(const char* relative) const { return m_library + u'/' + QString::fromUtf8(relative); }

    // With `reads` given, the observer appends each path it is told of, relative to the library.
    // It keeps the bare pointer, so the list must outlive the index; the tests declare the list
    // first. Each call makes a new index on the same database, which is how a relaunch is played.
    std::unique_ptr<PhotoLibraryIndex> openIndex(QStringList* reads = nullptr) const
    {
        auto index = std::make_unique<PhotoLibraryIndex>(m_database, m_library);
        if (reads)
            index->setReadObserver(
                [reads, root = QDir(m_library)](const QString& path) { reads->append(root.relativeFilePath(path)); });
        return index;
    }

    // Keyed by relative path for lookups, which loses the order of the list. Checks on order
    // therefore go to index->assets() directly.
    static QHash<QString, PhotoLibraryAsset> byPath(const QList<PhotoLibraryAsset>& assets)
    {
        QHash<QString, PhotoLibraryAsset> map;
        for (const PhotoLibraryAsset& asset : assets)
            map.insert(asset.relativePath, asset);
        return map;
    }

    // Deletes the whole folder, library and database included, when the fixture goes away.
    QTemporaryDir m_dir;
    QString m_library;
    QString m_database;
};

// Covers one refresh of a fresh database: which files become assets, and what is recorded for
// each. The dates come from three sources, with EXIF used where there is any, then a full
// timestamp in the file name, then the file time.
TEST_F(PhotoLibraryIndexTest, FirstRefreshListsAssetsWithKindsFlagsAndDates)
{
    auto index = openIndex();
    ASSERT_TRUE(index->isOpen());
    const PhotoLibraryRefreshResult result = index->refresh();
    ASSERT_TRUE(result.success);
    // Eight candidates, less the two that do not decode and the movie paired with IMG_0002.JPG.
    EXPECT_EQ(result.added, 5);

    const auto assets = byPath(index->assets());
    // The paired movie rides with its still; files that do not decode and the text file are
    // no assets at all.
    EXPECT_EQ(QSet<QString>(assets.keyBegin(), assets.keyEnd()),
              (QSet<QString>{"Trip/IMG_0001.jpg", "Trip/IMG_0002.JPG", "IMG_0100_BURST20240101120000_COVER.jpg",
                             "Screenshot 2024-02-03.png", "Screenshot_20250101-101010.jpg"}));

    // One row per asset. An empty `burstId` or `paired` means the asset has none. "Screenshot
    // 2024-02-03.png" names a day but no time of day and is expected to be dated by its file time,
    // while "Screenshot_20250101-101010.jpg" yields 10:10:10 from its name.
    struct Expected {
        const char* path;
        PhotoMediaKind kind;
        QDateTime date;
        PhotoDateSource dateSource;
        QSize pixels;
        const char* burstId;
        bool screenshot;
        const char* paired;
    };
    const auto exif = PhotoDateSource::metadata;
    const Expected table[] = {
        {"Trip/IMG_0001.jpg",
         PhotoMediaKind::photo,
         QDateTime({2023, 7, 14}, {10, 20, 30}),
         exif,
         {64, 48},
         "",
         false,
         ""},
        {"Trip/IMG_0002.JPG",
         PhotoMediaKind::photo,
         QDateTime({2023, 7, 14}, {11, 0}),
         exif,
         {40, 30},
         "",
         false,
         "Trip/IMG_0002.MOV"},
        {"IMG_0100_BURST20240101120000_COVER.jpg",
         PhotoMediaKind::photo,
         QDateTime({2024, 1, 1}, {12, 0}),
         exif,
         {32, 32},
         "20240101120000",
         false,
         ""},
        {"Screenshot 2024-02-03.png",
         PhotoMediaKind::photo,
         QFileInfo(file("Screenshot 2024-02-03.png")).lastModified(),
         PhotoDateSource::fileTime,
         {20, 10},
         "",
         true,
         ""},
        {"Screenshot_20250101-101010.jpg",
         PhotoMediaKind::photo,
         QDateTime({2025, 1, 1}, {10, 10, 10}),
         PhotoDateSource::fileName,
         {24, 48},
         "",
         true,
         ""},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.path);
        // A missing path gives a default asset instead of a crash, and the comparisons below then
        // fail under the path in the trace.
        const PhotoLibraryAsset asset = assets.value(QString::fromUtf8(e.path));
        EXPECT_EQ(asset.kind, e.kind);
        // Compared in whole seconds, because a file time can carry milliseconds.
        EXPECT_EQ(asset.creationDate.toSecsSinceEpoch(), e.date.toSecsSinceEpoch());
        EXPECT_EQ(asset.dateSource, e.dateSource);
        EXPECT_EQ(QSize(asset.pixelWidth, asset.pixelHeight), e.pixels);
        EXPECT_EQ(asset.byteSize, QFileInfo(file(e.path)).size());
        EXPECT_EQ(asset.burstId, QString::fromUtf8(e.burstId));
        EXPECT_EQ(asset.isScreenshot, e.screenshot);
        EXPECT_FALSE(asset.isScreenRecording);
        EXPECT_EQ(asset.pairedMovieRelativePath, QString::fromUtf8(e.paired));
        // The first character tells whether a pair is expected: "" stops at its NUL and asks for a
        // size of 0.
        EXPECT_EQ(asset.pairedMovieByteSize, *e.paired ? QFileInfo(file(e.paired)).size() : 0);
        EXPECT_EQ(asset.modifiedMs, QFileInfo(file(e.path)).lastModified().toMSecsSinceEpoch());
        EXPECT_FALSE(asset.isSelfPortrait);
        // Ids must be opaque and not built from the path; filePath is the way back from id to
        // file.
        EXPECT_FALSE(asset.id.contains(u'/'));
        EXPECT_EQ(index->filePath(asset.id), file(e.path));
    }
    EXPECT_EQ(index->pairedMoviePath(assets.value("Trip/IMG_0002.JPG").id), file("Trip/IMG_0002.MOV"));
    EXPECT_TRUE(index->filePath(file("Trip/IMG_0001.jpg")).isEmpty()); // a path is no id
    // Newest first; the files of one refresh are numbered oldest first.
    const QList<PhotoLibraryAsset> ordered = index->assets();
    // The strict comparisons hold because the five dates all differ. IMG_0001.jpg, the oldest,
    // comes last and has the lowest number.
    for (qsizetype i = 1; i < ordered.size(); ++i) {
        EXPECT_GT(ordered[i - 1].creationDate, ordered[i].creationDate);
        EXPECT_GT(ordered[i - 1].sequence, ordered[i].sequence);
    }
}

// Follows one library through a first refresh, a reopening without changes and a refresh after
// edits. The observer shows which files were opened, the result counts show how they were classed,
// and the ids and sequence numbers from the start are compared with those at the end.
TEST_F(PhotoLibraryIndexTest, RefreshRereadsOnlyChangedFilesAndKeepsIds)
{
    QStringList reads;
    QHash<QString, PhotoLibraryAsset> before;
    {
        // The inner scope closes this index, so that what the second one knows can come only from
        // the database.
        auto index = openIndex(&reads);
        ASSERT_TRUE(index->refresh().success);
        // The five assets, the Live Photo's movie and the two files that do not decode.
        EXPECT_EQ(reads.size(), 8);
        before = byPath(index->assets());
    }
    // Numbers must be positive and unique: a set as large as the hash means no two assets share
    // one. The highest is kept to compare with those handed out after the edits.
    qint64 highestBefore = 0;
    QSet<qint64> numbers;
    for (const PhotoLibraryAsset& asset : std::as_const(before)) {
        EXPECT_GT(asset.sequence, 0);
        numbers.insert(asset.sequence);
        highestBefore = std::max(highestBefore, asset.sequence);
    }
    EXPECT_EQ(numbers.size(), before.size());

    // Reopened: nothing changed, nothing is read (not even the files that do not decode),
    // every id and number survives.
    reads.clear();
    auto index = openIndex(&reads);
    const PhotoLibraryRefreshResult same = index->refresh();
    ASSERT_TRUE(same.success);
    // Counts assets only, so neither the paired movie nor the two broken files are in the 5.
    EXPECT_EQ(same.unchanged, 5);
    EXPECT_TRUE(reads.isEmpty());
    for (const PhotoLibraryAsset& asset : index->assets()) {
        EXPECT_EQ(asset.id, before.value(asset.relativePath).id);
        EXPECT_EQ(asset.sequence, before.value(asset.relativePath).sequence);
    }

    // A rewritten photo, a removed one, a new one dated long before every other, and a broken
    // file replaced by a picture, which is read again and listed.
    ASSERT_TRUE(writeJpeg(file("Trip/IMG_0001.jpg"), {80, 60}, "2022:12:24 18:00:00"));
    ASSERT_TRUE(QFile::remove(file("Screenshot 2024-02-03.png")));
    ASSERT_TRUE(writeJpeg(file("Trip/IMG_0003.jpg"), {16, 16}, "2001:01:01 08:00:00"));
    ASSERT_TRUE(QFile::remove(file("broken.jpg")));
    // A null date means no EXIF, and the name holds no date either, so only the file time is left
    // for this picture.
    ASSERT_TRUE(writeJpeg(file("broken.jpg"), {16, 16}, nullptr));
    // Clearing keeps the same list object, so the observer inside the open index goes on appending
    // to it.
    reads.clear();
    const PhotoLibraryRefreshResult changed = index->refresh();
    ASSERT_TRUE(changed.success);
    // Compared as a set, since the order in which files are read is not part of the contract.
    EXPECT_EQ(QSet<QString>(reads.begin(), reads.end()),
              (QSet<QString>{"Trip/IMG_0001.jpg", "Trip/IMG_0003.jpg", "broken.jpg"}));
    // Added are IMG_0003.jpg and broken.jpg, which was known before but was no asset. Of the five
    // earlier assets one was updated and one removed, which leaves 5 - 1 - 1 = 3 unchanged.
    EXPECT_EQ(changed.added, 2);
    EXPECT_EQ(changed.updated, 1);
    EXPECT_EQ(changed.removed, 1);
    EXPECT_EQ(changed.unchanged, 3);

    const auto after = byPath(index->assets());
    EXPECT_FALSE(after.contains("Screenshot 2024-02-03.png"));
    // The old id must stop resolving too, not just drop out of the list.
    EXPECT_FALSE(index->asset(before.value("Screenshot 2024-02-03.png").id).has_value());
    const PhotoLibraryAsset rewritten = after.value("Trip/IMG_0001.jpg");
    // The id stays with the path, so new content under the same name keeps it, while the size and
    // date follow the new file.
    EXPECT_EQ(rewritten.id, before.value("Trip/IMG_0001.jpg").id);
    EXPECT_EQ(QSize(rewritten.pixelWidth, rewritten.pixelHeight), QSize(80, 60));
    EXPECT_EQ(rewritten.creationDate, QDateTime({2022, 12, 24}, {18, 0}));
    // Without EXIF a readable picture falls back to its file time, and says so.
    EXPECT_EQ(after.value("broken.jpg").creationDate.toSecsSinceEpoch(),
              QFileInfo(file("broken.jpg")).lastModified().toSecsSinceEpoch());
    EXPECT_EQ(after.value("broken.jpg").dateSource, PhotoDateSource::fileTime);
    // What joins or changes is numbered after everything before it, whatever its date;
    // the rest keep their numbers.
    for (const char* path : {"Trip/IMG_0001.jpg", "Trip/IMG_0003.jpg", "broken.jpg"})
        EXPECT_GT(after.value(QString::fromUtf8(path)).sequence, highestBefore) << path;
    for (const char* path : {"Trip/IMG_0002.JPG", "IMG_0100_BURST20240101120000_COVER.jpg"})
        EXPECT_EQ(after.value(QString::fromUtf8(path)).sequence, before.value(QString::fromUtf8(path)).sequence);
}

// Gives the index several kinds of damage under names that look right, and expects none of them as
// an asset. The second refresh then shows that the failures were stored, as nothing is opened
// again.
TEST_F(PhotoLibraryIndexTest, FilesThatDoNotDecodeAreRememberedButNeverListed)
{
    ASSERT_TRUE(QDir().mkpath(m_library + QStringLiteral("/Broken")));
    QFile good(file("Trip/IMG_0001.jpg"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    // A real JPEG is needed so that its first 120 bytes can stand for a file cut off in transfer.
    const QByteArray jpeg = good.readAll();
    // The screenshot name carries a valid timestamp, which alone must not make an asset. In
    // clip.mp4 the literal is split after \x18, because the "f" of "ftyp" is a hex digit and would
    // be drawn into the escape. The length 24 is spelled out because the bytes contain NULs; it
    // equals 0x18, the size the ftyp box gives for itself, so the header is well formed and only
    // what follows is junk.
    const struct {
        const char* path;
        QByteArray bytes;
    } broken[] = {
        {"Broken/IMG_0001.HEIC", QByteArray()},
        {"Broken/Screenshot_20250101-101010.jpg", "this is text, not a picture"},
        {"Broken/cut.jpg", jpeg.left(120)},
        {"Broken/IMG_0002.MOV", QByteArray(4096, '\x5a')},
        {"Broken/clip.mp4", QByteArray("\0\0\0\x18"
                                       "ftypmp42\0\0\0\0mp42isom",
                                       24)
                                + QByteArray(300, '\x01')},
    };
    for (const auto& b : broken)
        ASSERT_TRUE(writeBytes(file(b.path), b.bytes)) << b.path;
    // A good still beside a broken movie of its name is no Live Photo.
    ASSERT_TRUE(writeJpeg(file("Broken/IMG_0002.JPG"), {40, 30}, "2023:07:14 11:00:00"));

    QStringList reads;
    auto index = openIndex(&reads);
    ASSERT_TRUE(index->refresh().success);
    const auto assets = byPath(index->assets());
    for (const auto& b : broken)
        EXPECT_FALSE(assets.contains(QString::fromUtf8(b.path))) << b.path;
    ASSERT_TRUE(assets.contains("Broken/IMG_0002.JPG"));
    EXPECT_TRUE(assets.value("Broken/IMG_0002.JPG").pairedMovieRelativePath.isEmpty());
    // The fixture's five assets and the one good still written here.
    EXPECT_EQ(assets.size(), 6);

    // Remembered: the next refresh does not read them again.
    reads.clear();
    const PhotoLibraryRefreshResult again = index->refresh();
    ASSERT_TRUE(again.success);
    EXPECT_TRUE(reads.isEmpty()) << reads.join(u", ").toStdString();
    EXPECT_EQ(again.added + again.removed + again.updated, 0);
}

// Sets up four cases in one library: a match by identifier under different names, equal names with
// different identifiers, a match by name alone, and an equal identifier in another folder. It then
// looks up assets by id and takes a still away from its movie.
TEST_F(PhotoLibraryIndexTest, LivePhotosPairByContentIdentifierThenByName)
{
    using PhotoFileTestFiles::iphoneMakerNote;
    ASSERT_TRUE(QDir().mkpath(m_library + QStringLiteral("/Live")));
    ASSERT_TRUE(QDir().mkpath(m_library + QStringLiteral("/Other")));
    // An empty `contentId` must leave the maker note out altogether, as iphoneMakerNote would
    // return a header without entries, which is not empty and would be written. A null `lens` is
    // left out as well.
    const auto still = [this](const char* relative, const char* contentId, const char* lens = nullptr) {
        PhotoFileTestFiles::ExifFields exif;
        exif.dateTimeOriginal = "2024:06:01 09:00:00";
        exif.lensModel = lens;
        exif.makerNote = *contentId ? iphoneMakerNote({}, contentId) : QByteArray();
        return PhotoFileTestFiles::writeJpeg(file(relative), exif);
    };
    // Each movie carries an identifier, so what differs between the cases is whether a still in
    // the same folder agrees, disagrees or has none.
    const auto movie = [this](const char* relative, const char* contentId) {
        VideoTestFiles::MovieOptions movieOptions;
        movieOptions.container = "mov";
        movieOptions.frames = 5;
        movieOptions.metadata = {{"com.apple.quicktime.content.identifier", contentId}};
        return VideoTestFiles::writeVideo(file(relative), movieOptions);
    };
    // Renamed on import, the movie still belongs to its still through the content identifier.
    ASSERT_TRUE(still("Live/IMG_0500.JPG", "AAAA-0500", "iPhone 12 front camera 2.87mm f/2.2"));
    ASSERT_TRUE(movie("Live/clip_0001.MOV", "AAAA-0500"));
    // One base name but two captures.
    ASSERT_TRUE(still("Live/IMG_0501.JPG", "BBBB-0501"));
    ASSERT_TRUE(movie("Live/IMG_0501.MOV", "CCCC-0501"));
    // A still without an identifier meets its movie by name.
    ASSERT_TRUE(still("Live/IMG_0502.JPG", ""));
    ASSERT_TRUE(movie("Live/IMG_0502.MOV", "DDDD-0502"));
    // Another folder is another place, whatever the identifier.
    ASSERT_TRUE(movie("Other/clip_0002.MOV", "AAAA-0500"));

    QStringList reads;
    auto index = openIndex(&reads);
    const PhotoLibraryRefreshResult first = index->refresh();
    ASSERT_TRUE(first.success);
    // Five from the fixture and five from here: three stills, IMG_0501.MOV, whose identifier
    // contradicts its namesake, and clip_0002.MOV in the other folder. The two paired movies are
    // not counted.
    EXPECT_EQ(first.added, 5 + 5);
    auto assets = byPath(index->assets());
    EXPECT_FALSE(assets.contains("Live/clip_0001.MOV"));
    EXPECT_FALSE(assets.contains("Live/IMG_0502.MOV"));
    for (const char* listed :
         {"Live/IMG_0500.JPG", "Live/IMG_0501.JPG", "Live/IMG_0501.MOV", "Live/IMG_0502.JPG", "Other/clip_0002.MOV"})
        EXPECT_TRUE(assets.contains(listed)) << listed;

    const PhotoLibraryAsset live = assets.value("Live/IMG_0500.JPG");
    EXPECT_EQ(live.pairedMovieRelativePath, "Live/clip_0001.MOV");
    EXPECT_EQ(live.pairedMovieByteSize, QFileInfo(file("Live/clip_0001.MOV")).size());
    EXPECT_EQ(index->pairedMoviePath(live.id), file("Live/clip_0001.MOV"));
    // The lens name with "front camera" in it is what marks this still as a self portrait.
    EXPECT_TRUE(live.isSelfPortrait);
    EXPECT_TRUE(assets.value("Live/IMG_0501.JPG").pairedMovieRelativePath.isEmpty());
    EXPECT_EQ(assets.value("Live/IMG_0501.MOV").kind, PhotoMediaKind::video);
    EXPECT_EQ(assets.value("Live/IMG_0502.JPG").pairedMovieRelativePath, "Live/IMG_0502.MOV");

    // Asking by id keeps the order of the request, passes over unknown ids and returns a repeated
    // id once: four ids go in, two assets come out.
    const QString byName = assets.value("Live/IMG_0502.JPG").id;
    QList<QString> order;
    for (const PhotoLibraryAsset& asset : index->assets({byName, QStringLiteral("no-such-id"), live.id, byName}))
        order.append(asset.relativePath);
    EXPECT_EQ(order, (QList<QString>{"Live/IMG_0502.JPG", "Live/IMG_0500.JPG"}));

    // Paired movies are remembered too: an unchanged library reads nothing.
    reads.clear();
    const PhotoLibraryRefreshResult same = index->refresh();
    ASSERT_TRUE(same.success);
    EXPECT_TRUE(reads.isEmpty()) << reads.join(u", ").toStdString();
    EXPECT_EQ(same.unchanged, 5 + 5);

    // Without its still the movie is an asset of its own.
    ASSERT_TRUE(QFile::remove(file("Live/IMG_0500.JPG")));
    reads.clear();
    const PhotoLibraryRefreshResult parted = index->refresh();
    ASSERT_TRUE(parted.success);
    // The movie's facts were stored while it was paired, so it can become an asset without being
    // opened.
    EXPECT_TRUE(reads.isEmpty());
    // The still counts as removed and its former movie as added, though no file was added on disk.
    EXPECT_EQ(parted.removed, 1);
    EXPECT_EQ(parted.added, 1);
    assets = byPath(index->assets());
    EXPECT_FALSE(assets.contains("Live/IMG_0500.JPG"));
    ASSERT_TRUE(assets.contains("Live/clip_0001.MOV"));
    EXPECT_EQ(index->filePath(assets.value("Live/clip_0001.MOV").id), file("Live/clip_0001.MOV"));
}

// Puts copies of one good photo where the walk must not go, so that a wrong turn shows up as an
// extra asset. The photo in the nested folder has the same content as IMG_0001.jpg and is still
// listed, since assets go by path and not by content.
TEST_F(PhotoLibraryIndexTest, WalkSkipsRecentlyDeletedHiddenEntriesAndSymlinks)
{
    const QString deleted = PhotoLibraryRecentlyDeleted::folderName();
    // The folders must exist first, because QFile::copy does not create them.
    for (const QString& folder : {deleted, QStringLiteral(".thumbnails"), QStringLiteral("Trip/") + deleted})
        ASSERT_TRUE(QDir().mkpath(m_library + u'/' + folder));
    ASSERT_TRUE(QFile::copy(file("Trip/IMG_0001.jpg"), m_library + u'/' + deleted + QStringLiteral("/IMG_0001.jpg")));
    ASSERT_TRUE(QFile::copy(file("Trip/IMG_0001.jpg"), file(".thumbnails/IMG_0001.jpg")));
    ASSERT_TRUE(QFile::copy(file("Trip/IMG_0001.jpg"), file("Trip/.IMG_0001.jpg")));
    // Only the library's own folder at its top is skipped; a user's folder of that name deeper down is not.
    ASSERT_TRUE(QFile::copy(file("Trip/IMG_0001.jpg"),
                            m_library + QStringLiteral("/Trip/") + deleted + QStringLiteral("/IMG_0007.jpg")));
    ASSERT_TRUE(QFile::link(file("Trip/IMG_0001.jpg"), file("link.jpg")));
    ASSERT_TRUE(QFile::link(m_library + QStringLiteral("/Trip"), file("TripLink")));
    // This link leads to a folder above the library. A walk that followed it would come back
    // through Pictures and Trip to the same link again.
    ASSERT_TRUE(QFile::link(m_dir.path(), file("Trip/Loop")));

    auto index = openIndex();
    ASSERT_TRUE(index->refresh().success);
    const auto assets = byPath(index->assets());
    EXPECT_EQ(QSet<QString>(assets.keyBegin(), assets.keyEnd()),
              (QSet<QString>{"Trip/IMG_0001.jpg", "Trip/IMG_0002.JPG", "IMG_0100_BURST20240101120000_COVER.jpg",
                             "Screenshot 2024-02-03.png", "Screenshot_20250101-101010.jpg",
                             "Trip/" + deleted + "/IMG_0007.jpg"}));
}

// Writes an old database by hand, lets the index open and refresh it, and checks that known files
// keep their ids while their facts are replaced. A second opening shows the upgrade is not
// repeated, and a last look at the raw database checks the stored schema version.
TEST_F(PhotoLibraryIndexTest, IdsSurviveAnUpgradeFromTheFirstSchema)
{
    // The index as the first version wrote it: no schema version, fewer columns, no rows for
    // Live Photo movies, and facts that a newer reader knows better.
    const QString connection = QStringLiteral("first-schema");
    {
        // SQLite creates the database file but not the folder it goes in. The enclosing scope ends
        // before removeDatabase, since Qt wants no QSqlDatabase or QSqlQuery still using a
        // connection that is removed.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(m_database).absolutePath()));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(m_database);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"));
        ASSERT_TRUE(query.exec("CREATE TABLE asset (id TEXT PRIMARY KEY, relative_path TEXT NOT NULL UNIQUE, "
                               "kind TEXT NOT NULL, byte_size INTEGER NOT NULL, modified_ms INTEGER NOT NULL, "
                               "created_ms INTEGER, pixel_width INTEGER NOT NULL DEFAULT 0, "
                               "pixel_height INTEGER NOT NULL DEFAULT 0, duration REAL, "
                               "burst_id TEXT NOT NULL DEFAULT '', screenshot INTEGER NOT NULL DEFAULT 0, "
                               "screen_recording INTEGER NOT NULL DEFAULT 0, paired_path TEXT NOT NULL DEFAULT '')"));
        // The same folder that openIndex passes, so the old rows belong to the library being
        // opened.
        query.prepare("INSERT INTO meta (key, value) VALUES ('library_folder', ?)");
        query.addBindValue(m_library);
        ASSERT_TRUE(query.exec());
        // Values are bound by position, so the list must follow the order of the question marks.
        // Width and height are stored as 1 by 1, which is wrong for these photos: finding 64 by 48
        // later proves that the file was read again.
        const auto insert = [&](const char* id, const QString& relative, qint64 size, qint64 modifiedMs,
                                const char* paired) {
            query.prepare("INSERT INTO asset (id, relative_path, kind, byte_size, modified_ms, pixel_width, "
                          "pixel_height, paired_path) VALUES (?, ?, 'photo', ?, ?, 1, 1, ?)");
            for (const QVariant& value : {QVariant(id), QVariant(relative), QVariant(size), QVariant(modifiedMs),
                                          QVariant(QString::fromUtf8(paired))})
                query.addBindValue(value);
            return query.exec();
        };
        for (const char* relative : {"Trip/IMG_0001.jpg", "Trip/IMG_0002.JPG"}) {
            // The real size and modification time go into the row, so by these the files look
            // unchanged and only the upgrade can cause a new read.
            const QFileInfo info(file(relative));
            // Skips the nine characters of "Trip/IMG_" and takes the next four, which gives
            // "legacy-0001" and "legacy-0002".
            const QByteArray id = "legacy-" + QByteArray(relative).mid(9, 4);
            ASSERT_TRUE(insert(id.constData(), relative, info.size(), info.lastModified().toMSecsSinceEpoch(),
                               QByteArray(relative).endsWith("JPG") ? "Trip/IMG_0002.MOV" : ""));
        }
        // No such file exists, so this row has to disappear in the first refresh.
        ASSERT_TRUE(insert("legacy-gone", "gone.jpg", 10, 10, ""));
    }
    QSqlDatabase::removeDatabase(connection);

    QStringList reads;
    {
        auto index = openIndex(&reads);
        ASSERT_TRUE(index->isOpen());
        const PhotoLibraryRefreshResult result = index->refresh();
        ASSERT_TRUE(result.success);
        // The two old rows with files are updated, the burst photo and both screenshots are new to
        // this database, and gone.jpg is dropped.
        EXPECT_EQ(result.updated, 2);
        EXPECT_EQ(result.added, 3);
        EXPECT_EQ(result.removed, 1);
        // Unchanged files are read again all the same: their facts predate the new columns.
        EXPECT_EQ(reads.size(), 8);
        const auto assets = byPath(index->assets());
        const PhotoLibraryAsset first = assets.value("Trip/IMG_0001.jpg");
        EXPECT_EQ(first.id, "legacy-0001");
        EXPECT_EQ(QSize(first.pixelWidth, first.pixelHeight), QSize(64, 48));
        EXPECT_EQ(first.creationDate, QDateTime({2023, 7, 14}, {10, 20, 30}));
        EXPECT_EQ(first.dateSource, PhotoDateSource::metadata);
        // The old table has no column for this number, so it must have been assigned in the
        // upgrade or the refresh.
        EXPECT_GT(first.sequence, 0);
        const PhotoLibraryAsset live = assets.value("Trip/IMG_0002.JPG");
        EXPECT_EQ(live.id, "legacy-0002");
        // The old row knew only the movie's path; its size has to come from the new read.
        EXPECT_EQ(live.pairedMovieByteSize, QFileInfo(file("Trip/IMG_0002.MOV")).size());
        EXPECT_FALSE(index->asset("legacy-gone").has_value());
    }

    // Upgraded once: the next launch reads nothing and keeps every id.
    reads.clear();
    {
        auto index = openIndex(&reads);
        const PhotoLibraryRefreshResult again = index->refresh();
        ASSERT_TRUE(again.success);
        EXPECT_EQ(again.unchanged, 5);
        EXPECT_TRUE(reads.isEmpty());
        // An id from the old database still leads to its file after a reopening.
        EXPECT_EQ(index->filePath("legacy-0001"), file("Trip/IMG_0001.jpg"));
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(m_database);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("PRAGMA user_version") && query.next());
        // A database that never set a version reports 0, as the handmade one would have. The
        // expected number has to move along whenever the index raises its schema version.
        EXPECT_EQ(query.value(0).toInt(), 4);
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace
