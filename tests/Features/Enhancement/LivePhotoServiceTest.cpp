/*
 * Checks how a Live Photo is split into a still and a movie in the export folder. The service is
 * given a bundle path, a library asset or its identifier, or a picked item that may offer several
 * of these forms and is tried form by form. Scripted items and a fake library decide what exists
 * and what fails, and the last test uses a real folder library. Files pile up in the export folder
 * during a test, so the counts also show that failed attempts took their partial files away.
 */
#include "Features/Enhancement/LivePhotoService.h"

#include "Core/Services/ProcessingError.h"
#include "Core/Services/SettingsStore.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Platform/PhotoLibrary/PhotoFileTestFiles.h"
#include "Support/FakePhotoLibrary.h"
#include "Support/FileSizeLimit.h"
#include "Support/FolderLibraryFixture.h"
#include "Support/VideoTestFiles.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A picked item whose forms the test scripts; a form given as "throws" fails its load.
struct ScriptedLivePhotoItem : LivePhotoSourceItem {
    std::optional<QString> bundle;
    std::optional<PhotoAsset> asset;
    std::optional<QString> movie;
    std::optional<QByteArray> data;
    std::optional<QString> identifier;
    // Makes the bundle, asset, movie and data forms throw. The identifier does not go through
    // load() and stays readable, so the library route can still be tested.
    bool loadsThrow = false;

    // An empty optional means the form is not offered, while an exception means it was offered and
    // could not be loaded. The exception is a plain runtime_error, so the service has to cope with
    // more than its own error types.
    template <typename T>
    std::optional<T> load(const std::optional<T>& value) const
    {
        if (loadsThrow)
            throw std::runtime_error("load failed");
        return value;
    }
    std::optional<QString> bundlePath() const override { return load(bundle); }
    std::optional<PhotoAsset> livePhoto() const override { return load(asset); }
    std::optional<QString> moviePath() const override { return load(movie); }
    std::optional<QByteArray> imageData() const override { return load(data); }
    std::optional<QString> itemIdentifier() const override { return identifier; }
};

// A file that cannot be opened gives empty bytes, just as an empty file does, so comparing two
// results means something only when one of them is known to have content.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as a failure too.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class LivePhotoServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("out")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("src")));
        VideoTestFiles::MovieOptions movie;
        movie.container = "mov";
        movie.frames = 10;
        ASSERT_TRUE(VideoTestFiles::writeVideo(source("clip.MOV"), movie));
        // The same bytes under another extension, so a difference between the two can come only
        // from the name.
        ASSERT_TRUE(QFile::copy(source("clip.MOV"), source("clip.mp4")));
        ASSERT_TRUE(QImage(32, 24, QImage::Format_RGB32).save(source("photo.jpg")));
        // Can be copied like a movie but has no frame to take, which separates a failure to place
        // a movie from a failure to read one.
        ASSERT_TRUE(writeBytes(source("broken.mov"), "not a movie at all"));
        m_library = std::make_shared<FakePhotoLibrary>();
    }

    QString source(const QString& name) const { return m_dir.filePath(QStringLiteral("src/") + name); }
    // Picks the content by extension: names ending in mp4 or containing .mov get the clip, the
    // others get the JPEG. A file named .HEIC or .png therefore holds JPEG bytes, and the service
    // is tested on names. An empty list gives an empty folder.
    QString bundle(const QString& name, const QStringList& files) const
    {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        for (const QString& file : files) {
            const QString from = file.endsWith(QStringLiteral("mp4"), Qt::CaseInsensitive)    ? source("clip.mp4")
                                 : file.contains(QStringLiteral(".mov"), Qt::CaseInsensitive) ? source("clip.MOV")
                                                                                              : source("photo.jpg");
            QFile::copy(from, folder + u'/' + file);
        }
        return folder;
    }
    FileExportService exporter() const { return FileExportService(m_dir.filePath(QStringLiteral("out"))); }
    // Hidden files count too, so an unfinished temporary file would upset the totals.
    QStringList outputs() const
    {
        return QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // A new service for each call over the one shared library, so nothing can carry over from call
    // to call except the library's entries.
    LivePhotoService service() const { return LivePhotoService(m_library); }

    // A Live Photo asset of the fake library whose resources copy the given files.
    PhotoAsset addLibraryLivePhoto(const QString& id, const QList<PhotoAssetResource>& resources,
                                   const QHash<QString, QString>& files, const QStringList& failing = {})
    {
        FakePhotoLibrary::Entry entry;
        entry.asset.localIdentifier = id;
        entry.asset.mediaType = PhotoAssetMediaType::image;
        entry.asset.mediaSubtypes = PhotoAssetMediaSubtype::photoLive;
        entry.resources = resources;
        // Keyed by the resource's file name, which is also how the failing writes are named.
        entry.resourceFiles = files;
        entry.failingWrites = failing;
        m_library->add(entry);
        return entry.asset;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<FakePhotoLibrary> m_library;
};

using R = PhotoAssetResourceType;

} // namespace

TEST_F(LivePhotoServiceTest, BundleFolderKeepsTheCaseOfExtensionsAndTakesTheFirstMovie)
{
    // The movies are created in the opposite order to their names, so taking the first one made
    // would give b.mov.
    const QString folder = bundle(QStringLiteral("bundle"),
                                  {QStringLiteral("photo.HEIC"), QStringLiteral("b.mov"), QStringLiteral("a.MOV")});
    const auto result = service().extractComponents(folder, exporter());
    ASSERT_TRUE(result);
    // The prefix tells where a still came from: live-photo-still- for a picture that was supplied,
    // video-frame- for one taken out of the movie. Later tests tell the two routes apart by it.
    EXPECT_TRUE(QFileInfo(result->stillPath).fileName().startsWith(QStringLiteral("live-photo-still-")));
    EXPECT_TRUE(result->stillPath.endsWith(QStringLiteral(".HEIC")));
    EXPECT_TRUE(QFileInfo(result->pairedVideoPath).fileName().startsWith(QStringLiteral("live-photo-video-")));
    EXPECT_TRUE(result->pairedVideoPath.endsWith(QStringLiteral(".MOV"))); // a.MOV sorts before b.mov
    EXPECT_EQ(bytesOf(result->pairedVideoPath), bytesOf(folder + QStringLiteral("/a.MOV")));
    EXPECT_EQ(result->stillBytes, QFileInfo(folder + QStringLiteral("/photo.HEIC")).size());
    EXPECT_EQ(result->videoBytes, QFileInfo(source("clip.MOV")).size());
    EXPECT_EQ(outputs().size(), 2);
}

TEST_F(LivePhotoServiceTest, BundleWithoutStillTakesTheMoviesFirstFrameAndOneWithoutMovieIsNone)
{
    // The bundle() calls run while this table is built, so the folders exist before the first case
    // is tried. A missing path is expected to give no result, not an error.
    const struct {
        QString path;
        bool hasComponents;
    } cases[] = {
        {bundle(QStringLiteral("mp4-only"), {QStringLiteral("clip.mp4")}), true},
        {source("clip.MOV"), true}, // a single movie file is a one-file listing
        {bundle(QStringLiteral("images-only"), {QStringLiteral("a.jpg"), QStringLiteral("b.png")}), false},
        {source("photo.jpg"), false},
        {bundle(QStringLiteral("x.mov"), {}), false}, // a folder named like a movie, empty
        {m_dir.filePath(QStringLiteral("missing")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto result = service().extractComponents(c.path, exporter());
        ASSERT_EQ(result.has_value(), c.hasComponents);
        if (result) {
            EXPECT_TRUE(QFileInfo(result->stillPath).fileName().startsWith(QStringLiteral("video-frame-")));
            EXPECT_EQ(QImageReader(result->stillPath).format(), "jpeg");
            EXPECT_GT(result->stillBytes, 0);
        }
    }
    // Two cases succeed with two files each; the four without a movie add nothing.
    EXPECT_EQ(outputs().size(), 4);
}

TEST_F(LivePhotoServiceTest, LibraryResourcesPreferNeitherSizeAndFallBackToDefaultExtensions)
{
    // Two stills and two movies are on offer, the full-size one listed first each time. Only those
    // have a file behind them, and their upper-case extensions show which were taken.
    const PhotoAsset full = addLibraryLivePhoto(
        QStringLiteral("full"),
        {{R::fullSizePhoto, QStringLiteral("IMG_1.HEIC"), {}},
         {R::photo, QStringLiteral("small.jpg"), {}},
         {R::fullSizePairedVideo, QStringLiteral("IMG_1.MOV"), {}},
         {R::pairedVideo, QStringLiteral("small.mov"), {}}},
        {{QStringLiteral("IMG_1.HEIC"), source("photo.jpg")}, {QStringLiteral("IMG_1.MOV"), source("clip.MOV")}});
    const LivePhotoComponents c = service().exportComponents(full, exporter());
    EXPECT_TRUE(c.stillPath.endsWith(QStringLiteral(".HEIC")));
    EXPECT_TRUE(c.pairedVideoPath.endsWith(QStringLiteral(".MOV")));
    EXPECT_EQ(bytesOf(c.pairedVideoPath), bytesOf(source("clip.MOV")));

    // Names without an extension: the still falls back to .jpg and the movie to .mov.
    const PhotoAsset bare = addLibraryLivePhoto(
        QStringLiteral("bare"), {{R::photo, QStringLiteral("IMG"), {}}, {R::pairedVideo, QStringLiteral("CLIP"), {}}},
        {{QStringLiteral("IMG"), source("photo.jpg")}, {QStringLiteral("CLIP"), source("clip.MOV")}});
    // Goes by identifier, so the service has to look the asset up in the library itself.
    const LivePhotoComponents b = service().exportAssetComponents(QStringLiteral("bare"), exporter());
    EXPECT_TRUE(b.stillPath.endsWith(QStringLiteral(".jpg")));
    EXPECT_TRUE(b.pairedVideoPath.endsWith(QStringLiteral(".mov")));
    EXPECT_EQ(outputs().size(), 4);

    // A movie that fails to write takes the still written before it away again.
    const PhotoAsset failing = addLibraryLivePhoto(
        QStringLiteral("failing"),
        {{R::photo, QStringLiteral("a.jpg"), {}}, {R::pairedVideo, QStringLiteral("a.mov"), {}}},
        {{QStringLiteral("a.jpg"), source("photo.jpg")}, {QStringLiteral("a.mov"), source("clip.MOV")}},
        {QStringLiteral("a.mov")});
    // For an asset passed directly, the library's own error type reaches the caller and is not
    // turned into a ProcessingError.
    EXPECT_THROW(service().exportComponents(failing, exporter()), PhotoLibraryError);
    const PhotoAsset photoOnly =
        addLibraryLivePhoto(QStringLiteral("photo-only"), {{R::photo, QStringLiteral("a.jpg"), {}}}, {});
    // Caught by hand because the error's path is compared too. An asset has no path of its own, so
    // the label live-photo takes its place.
    try {
        service().exportComponents(photoOnly, exporter());
        ADD_FAILURE() << "no paired movie";
    } catch (const ProcessingError& error) {
        EXPECT_EQ(error, ProcessingError::unreadableFile(QStringLiteral("live-photo")));
    }
    // Still the four files of the two good exports, so neither failure left a still without its
    // movie.
    EXPECT_EQ(outputs().size(), 4);
}

TEST_F(LivePhotoServiceTest, SourcesAreTriedInOrderAndTheirErrorsMapAsTheItemsSay)
{
    const PhotoAsset live = addLibraryLivePhoto(
        QStringLiteral("live"),
        {{R::photo, QStringLiteral("a.jpg"), {}}, {R::pairedVideo, QStringLiteral("a.mov"), {}}},
        {{QStringLiteral("a.jpg"), source("photo.jpg")}, {QStringLiteral("a.mov"), source("clip.MOV")}});
    // Lacks the photoLive subtype, so the library finds it but there is nothing to split.
    FakePhotoLibrary::Entry plain;
    plain.asset.localIdentifier = QStringLiteral("plain");
    plain.asset.mediaType = PhotoAssetMediaType::image;
    m_library->add(plain);

    // Reduces an outcome to one string: the path of an UnreadableFile error, an empty string for
    // another ProcessingError, and a fixed text when nothing is thrown. Other exception types are
    // not caught, so one that leaked from an item's load would fail the test.
    auto unreadable = [&](const ScriptedLivePhotoItem& item) -> QString {
        try {
            service().exportComponents(item, exporter());
        } catch (const ProcessingError& error) {
            return error.errorCase() == ProcessingError::Case::UnreadableFile ? error.filePath() : QString();
        }
        return QStringLiteral("(no error)");
    };

    // An image-only bundle gives way to the library's Live Photo.
    ScriptedLivePhotoItem imagesThenLive;
    imagesThenLive.bundle = bundle(QStringLiteral("images"), {QStringLiteral("a.jpg")});
    imagesThenLive.asset = live;
    EXPECT_TRUE(service().exportComponents(imagesThenLive, exporter()).stillPath.endsWith(QStringLiteral(".jpg")));

    // A movie alone whose picture is HEIC data: written unchanged under "jpg".
    ScriptedLivePhotoItem movieWithData;
    movieWithData.movie = source("clip.MOV");
    // Not a decodable picture, so the export can succeed only by copying the bytes without looking
    // into them.
    movieWithData.data = QByteArray("heic bytes as they came");
    const LivePhotoComponents fromData = service().exportComponents(movieWithData, exporter());
    EXPECT_TRUE(QFileInfo(fromData.stillPath).fileName().startsWith(QStringLiteral("live-photo-still-")));
    EXPECT_TRUE(fromData.stillPath.endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(bytesOf(fromData.stillPath), *movieWithData.data);
    EXPECT_EQ(fromData.stillBytes, movieWithData.data->size());

    ScriptedLivePhotoItem movieOnly;
    movieOnly.movie = source("clip.MOV");
    // The data form is present but empty. That counts as no picture, and the still comes from the
    // movie.
    movieOnly.data = QByteArray();
    EXPECT_TRUE(QFileInfo(service().exportComponents(movieOnly, exporter()).stillPath)
                    .fileName()
                    .startsWith(QStringLiteral("video-frame-")));
    // The three exports so far placed two files each. Later checks count from here, so they depend
    // only on what follows.
    const int placed = int(outputs().size());

    // A movie without a frame and no identifier: the copied movie goes again.
    ScriptedLivePhotoItem brokenMovie;
    brokenMovie.movie = source("broken.mov");
    EXPECT_EQ(unreadable(brokenMovie), QStringLiteral("live-photo"));
    brokenMovie.identifier = QStringLiteral("live");
    EXPECT_FALSE(service().exportComponents(brokenMovie, exporter()).stillPath.isEmpty());
    // Two calls used the broken movie, yet only the library's pair was added: the movie copied in
    // each attempt is gone again.
    EXPECT_EQ(outputs().size(), placed + 2);

    ScriptedLivePhotoItem nothing;
    // With the loads failing, the identifier decides what the error names: live-photo when there
    // is none, otherwise the identifier itself, whether the library holds a plain photo under it
    // or nothing at all.
    nothing.loadsThrow = true;
    EXPECT_EQ(unreadable(nothing), QStringLiteral("live-photo"));
    nothing.identifier = QStringLiteral("plain"); // no Live Photo
    EXPECT_EQ(unreadable(nothing), QStringLiteral("plain"));
    nothing.identifier = QStringLiteral("gone");
    EXPECT_EQ(unreadable(nothing), QStringLiteral("gone"));

    // A movie that cannot be placed ends the split: the identifier is not tried.
    ScriptedLivePhotoItem missingMovie;
    missingMovie.movie = source("missing.mov");
    missingMovie.identifier = QStringLiteral("live");
    // The same identifier rescued the broken movie above, so an error naming the movie's own path
    // shows that the library was not asked.
    EXPECT_EQ(unreadable(missingMovie), source("missing.mov"));
    EXPECT_EQ(outputs().size(), placed + 2);
}

TEST_F(LivePhotoServiceTest, StillThatCannotBeWrittenIsReplacedByTheFirstFrame)
{
    // The picture's bytes outgrow the file size limit; the movie and its frame fit.
    ScriptedLivePhotoItem item;
    item.movie = source("clip.MOV");
    // 4 MiB, far above the limit set below as long as the clip itself is small.
    item.data = QByteArray(4 << 20, 'x');
    const qint64 movieSize = QFileInfo(source("clip.MOV")).size();
    // The limit is one byte above the larger of the clip and 1 MiB, so the clip fits whatever its
    // size. The result is 0 when the still is a video frame, 2 when it is another kind of still
    // and 3 when the export threw.
    const int code = runWithFileSizeLimit(std::max<qint64>(movieSize, 1 << 20) + 1, [&] {
        try {
            const LivePhotoComponents c = service().exportComponents(item, exporter());
            return QFileInfo(c.stillPath).fileName().startsWith(QStringLiteral("video-frame-")) ? 0 : 2;
        } catch (...) {
            return 3;
        }
    });
    EXPECT_EQ(code, 0);
    // The frame and the movie only: the picture that was cut short must not stay beside them.
    EXPECT_EQ(outputs().size(), 2);
}

TEST_F(LivePhotoServiceTest, FolderLibraryWritesAPairedHeicAndMovieAndRefusesOneDeletedAfterThePick)
{
    const QString folder = m_dir.filePath(QStringLiteral("Pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The still is written as real HEIC, which needs an encoder, so the test is skipped before
    // that write could fail it.
    if (!ImageTestFiles::canEncodeHeic())
        GTEST_SKIP() << "no HEVC encoder";
    VideoTestFiles::MovieOptions movie;
    movie.frames = 12;
    ASSERT_TRUE(PhotoFileTestFiles::writeLivePhoto(folder + QStringLiteral("/IMG_0001.HEIC"),
                                                   folder + QStringLiteral("/IMG_0001_motion.MOV"), "PAIR-1", movie));
    SettingsStore settings(m_dir.filePath(QStringLiteral("settings.ini")));
    auto library =
        std::make_shared<FolderPhotoLibrary>(FolderLibraryFixture::granted(folder, QDir(m_dir.path()), &settings));
    const QList<PhotoAsset> assets = library->fetchAssets(PhotoAssetMediaType::image, {});
    // Two files in the folder but one asset: the library has joined the still and its movie.
    ASSERT_EQ(assets.size(), 1);
    ASSERT_TRUE(assets.first().isLivePhoto());

    // Built on the folder library, since service() would ask the fake one.
    const LivePhotoComponents c =
        LivePhotoService(library).exportAssetComponents(assets.first().localIdentifier, exporter());
    EXPECT_TRUE(c.stillPath.endsWith(QStringLiteral(".HEIC")));
    EXPECT_TRUE(c.pairedVideoPath.endsWith(QStringLiteral(".MOV")));
    EXPECT_EQ(bytesOf(c.stillPath), bytesOf(folder + QStringLiteral("/IMG_0001.HEIC")));
    EXPECT_EQ(bytesOf(c.pairedVideoPath), bytesOf(folder + QStringLiteral("/IMG_0001_motion.MOV")));

    // The identifier was fetched while both files existed, so the next export starts from a pick
    // that has since lost its movie.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/IMG_0001_motion.MOV")));
    EXPECT_ANY_THROW(LivePhotoService(library).exportAssetComponents(assets.first().localIdentifier, exporter()));
    // The count is unchanged from the first export, so the refused one left no lone still.
    EXPECT_EQ(outputs().size(), 2);
}
