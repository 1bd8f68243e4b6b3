/*
 * Drives the Live Photo tool's model from pick to recorded export, with fake picker and library
 * but real movie, still and SQLite files in a temporary folder. The fixture writes small Live
 * Photo folders, hands them to the model as picks, and waits on the state flags isPreparing and
 * isExporting, since loads and exports finish after the call returns. Results are then read from
 * the model's state, the output folder and the history context. Movie frames carry their index as
 * a grey level, so an exported picture can be traced to the frame it came from.
 */
#include "Features/Enhancement/LivePhotoToolModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Platform/Media/MediaRefusal.h"
#include "Shared/ByteCountFormatter.h"
#include "Support/FakePhotoLibrary.h"
#include "Support/FakePhotoPicker.h"
#include "Support/GifTestFiles.h"
#include "Support/RealWait.h"
#include "Support/VideoTestFiles.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Holds what one model needs for the length of a test. Members are destroyed in reverse order, so
// the model goes before the history whose context it holds by raw pointer, and the temporary
// folder goes last, after the database inside it.
class LivePhotoToolModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        m_picker = std::make_shared<FakePhotoPicker>();
        m_library = std::make_shared<FakePhotoLibrary>();
        // Comes last because makeModel reads m_history, m_picker and m_library, which must exist
        // by then.
        m_model = makeModel();
    }

    // A fresh model on the same history, picker and library, so a test can change the fakes and
    // build again. The exporter is a factory: its closure holds a copy of the folder path, not the
    // fixture, and makes a new service whenever it is called.
    std::unique_ptr<LivePhotoToolModel> makeModel()
    {
        LivePhotoToolModel::Environment environment;
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        environment.history = &m_history->mainContext();
        environment.library = m_library;
        return std::make_unique<LivePhotoToolModel>(m_picker, environment);
    }

    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }

    // A dropped Live Photo folder: a still and a movie of `frames` grey frames at 25 a second.
    QString livePhoto(const QString& name, QSize size, int frames, double rotation = 0, int fps = 25,
                      const char* movieName = "clip.mov")
    {
        // Failures are EXPECTs here because ASSERT needs a function that returns void. The folder
        // is returned even if writing failed, so a later failure may only follow from one reported
        // here.
        const QString folder = m_dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        VideoTestFiles::MovieOptions options;
        options.width = size.width();
        options.height = size.height();
        options.frames = frames;
        options.framesPerSecond = fps;
        options.container = "mov";
        // The grey level of a frame encodes its index; frameIndexAtCentre reads it back from an
        // exported picture.
        options.greyByFrameIndex = true;
        options.frameDurations = true;
        options.rotationDegrees = rotation;
        EXPECT_TRUE(VideoTestFiles::writeVideo(folder + u'/' + QString::fromUtf8(movieName), options));
        // The still has the stored size, untouched by rotation. QImage leaves these pixels
        // uninitialised, so no test may rely on what the still shows.
        EXPECT_TRUE(QImage(size, QImage::Format_RGB32).save(folder + QStringLiteral("/still.jpg")));
        return folder;
    }

    // Has a movie's extension but plain text inside, so a name check alone would let it through.
    // QFile closes and flushes as the function returns, before a caller uses the path.
    QString broken()
    {
        const QString path = m_dir.filePath(QStringLiteral("broken.mov"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no movie");
        return path;
    }

    static QList<PhotoPickerItemPtr> picks(const QStringList& paths)
    {
        return PhotoPicker::itemsFromPaths(paths, 20).items;
    }

    // Relies on load setting isPreparing before it returns; otherwise the wait would end at once
    // and the test would look at the old state. A timeout fails the test but leaves only this
    // helper, so the caller's next lines still run.
    void loadAndWait(const QStringList& paths)
    {
        m_model->load(picks(paths));
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isPreparing; }));
    }
    void exportAndWait()
    {
        m_model->exportAll();
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isExporting; }));
    }
    int records() const { return int(m_history->mainContext().fetchAll().size()); }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::shared_ptr<FakePhotoPicker> m_picker;
    std::shared_ptr<FakePhotoLibrary> m_library;
    std::unique_ptr<LivePhotoToolModel> m_model;
};

// Takes the centre pixel, away from the edges, and turns its grey back into a frame index. JPEG
// shifts colours slightly, so the mapping is left to the helper that belongs to the movie writer.
int frameIndexAtCentre(const QString& jpeg)
{
    const QImage image(jpeg);
    return VideoTestFiles::frameIndexOfGrey(qGray(image.pixel(image.width() / 2, image.height() / 2)));
}

} // namespace

// Raw values must survive a round trip and also form the end of the localization key, so changing
// one breaks its title lookup too. Times are cut to whole seconds, not rounded: 2.9 shows 0:02,
// and 75.4 becomes 75 s, 1:15.
TEST(LivePhotoOutput, RawValuesTitlesAndTimes)
{
    EXPECT_EQ(LivePhotoOutputs::rawValue(LivePhotoOutput::gif), QStringLiteral("转 GIF"));
    for (LivePhotoOutput output : LivePhotoOutputs::allCases()) {
        EXPECT_EQ(LivePhotoOutputs::fromRawValue(LivePhotoOutputs::rawValue(output)), output);
        EXPECT_EQ(LivePhotoOutputs::title(output),
                  AppLocalization::string(QStringLiteral("live-photo.output.") + LivePhotoOutputs::rawValue(output)));
    }
    // Without the space it is a different value: matching is exact, with no trimming or
    // normalising.
    EXPECT_FALSE(LivePhotoOutputs::fromRawValue(u"转GIF"));
    EXPECT_EQ(LivePhotoToolModel::format(2.9), QStringLiteral("0:02"));
    EXPECT_EQ(LivePhotoToolModel::format(75.4), QStringLiteral("1:15"));
}

TEST_F(LivePhotoToolModelTest, LoadSkipsUnreadablePicksAndSummarisesStoredSizesSeparately)
{
    // The answer must be queued before pick() asks for it. Of three picks, the first two load and
    // the text file drops out.
    m_picker->answers.append(PhotoPickerResult{picks({livePhoto(QStringLiteral("portrait"), {48, 96}, 38),
                                                      livePhoto(QStringLiteral("turned"), {96, 48}, 10, 90), broken()}),
                                               {}});
    m_model->pick();
    EXPECT_EQ(m_picker->lastMaximum, 20);
    EXPECT_TRUE(m_model->state().isPreparing);
    ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isPreparing; }));

    // A reference into the model, not a copy, so the frame time read further down is the one set
    // after this line.
    const auto& s = m_model->state();
    ASSERT_EQ(s.components.size(), 2);
    EXPECT_FALSE(s.error);
    EXPECT_EQ(s.message, MediaImportFeedback({3, 2}).message());
    EXPECT_EQ(m_model->loadedCountText(),
              AppLocalization::format(QStringLiteral("live-photo.loaded-count.format"), {2}));
    // The turned movie shows its stored size; widest and tallest come from different movies.
    EXPECT_EQ(s.previews.value(s.components[1].pairedVideoPath).dimensions, QSizeF(96, 48));
    // Durations are added before formatting: 38 / 25 + 10 / 25 = 1.92 s, shown as 0:01. The width
    // 96 comes from the turned movie and the height 96 from the portrait one.
    const QString summary = AppLocalization::format(
        QStringLiteral("live-photo.summary.format"),
        {LivePhotoToolModel::format(s.durations.value(s.components[0].pairedVideoPath)
                                    + s.durations.value(s.components[1].pairedVideoPath)),
         96, 96, ByteCountFormatter::fileString(s.components[0].videoBytes + s.components[1].videoBytes)});
    EXPECT_EQ(m_model->summaryText(), summary);
    EXPECT_EQ(m_model->itemLines().size(), 2);
    // The slider follows the first movie: 38 frames at 25 a second.
    EXPECT_NEAR(m_model->frameTimeLimit(), 1.52, 0.01);
    // Beyond the end of the first movie, so the setter must clamp 5 s to the limit of about 1.52
    // s.
    m_model->setFrameTime(5);
    EXPECT_NEAR(s.frameTime, m_model->frameTimeLimit(), 1e-9);
    // Only the two Live Photos' files are in the output folder: the broken pick left nothing.
    EXPECT_EQ(QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST_F(LivePhotoToolModelTest, NothingLoadedIsAnErrorAndClearingKeepsTheResults)
{
    loadAndWait({broken()});
    EXPECT_TRUE(m_model->state().components.isEmpty());
    EXPECT_EQ(m_model->state().error, ProcessingError::mediaNotAvailable());
    m_model->dismissError();

    // A movie of sound alone is refused for that, by its name.
    VideoTestFiles::MovieOptions soundOnly;
    soundOnly.includeVideo = false;
    soundOnly.audioSampleRate = 44100;
    const QString voice = m_dir.filePath(QStringLiteral("voice memo.mov"));
    ASSERT_TRUE(VideoTestFiles::writeVideo(voice, soundOnly));
    // Unlike the text file, which gives the general error, this one has a reason of its own, and
    // the message must carry the file's name.
    loadAndWait({voice});
    EXPECT_TRUE(m_model->state().components.isEmpty());
    ASSERT_TRUE(m_model->state().error);
    EXPECT_EQ(m_model->state().error->errorDescription(), MediaRefusal::noVideo(voice).errorDescription());
    EXPECT_TRUE(m_model->state().error->errorDescription().contains(u"voice memo.mov"));
    m_model->dismissError();

    loadAndWait({livePhoto(QStringLiteral("one"), {32, 24}, 10)});
    EXPECT_FALSE(m_model->state().error);
    exportAndWait();
    ASSERT_EQ(m_model->state().resultPaths.size(), 1);
    // An empty pick clears within the call, so no wait is needed. Components and previews go,
    // while the paths of the finished export stay.
    m_model->load({});
    EXPECT_TRUE(m_model->state().components.isEmpty());
    EXPECT_TRUE(m_model->state().previews.isEmpty());
    EXPECT_EQ(m_model->state().resultPaths.size(), 1);
}

TEST_F(LivePhotoToolModelTest, ExportRunsReadTheKindAsEachStartsAndRecordEveryOutput)
{
    // The first movie is a full second long so that the frame time of 0.8 s set later lies within
    // the slider's limit, which follows the first movie.
    loadAndWait({livePhoto(QStringLiteral("a"), {32, 24}, 25, 0, 25, "clip.MOV"),
                 livePhoto(QStringLiteral("b"), {32, 24}, 10), livePhoto(QStringLiteral("c"), {32, 24}, 10)});
    ASSERT_EQ(m_model->state().components.size(), 3);
    m_model->exportAll();
    m_model->exportAll(); // a second press while the run goes is ignored
    // Changed with no wait in between, so the first item has already started as a video and keeps
    // its .MOV, while the second and third read the new kind when their turn comes.
    m_model->setOutput(LivePhotoOutput::gif);
    ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isExporting; }));
    const QStringList outputs = m_model->state().resultPaths;
    ASSERT_EQ(outputs.size(), 3);
    EXPECT_TRUE(QFileInfo(outputs[0]).fileName().startsWith(QStringLiteral("live-photo-export-")));
    EXPECT_TRUE(outputs[0].endsWith(QStringLiteral(".MOV")));
    EXPECT_TRUE(outputs[1].endsWith(QStringLiteral(".gif")));
    // 10 frames at 25 a second last 0.4 s; times 8 that is 3.2, and the part frame counts as a
    // whole one.
    EXPECT_EQ(GifTestFiles::readGif(outputs[2])->imageCount, 4); // 0.4 s at 8 frames a second
    EXPECT_EQ(records(), 3);

    // A frame at min(duration, frame time) of each movie.
    m_model->setOutput(LivePhotoOutput::frame);
    m_model->setFrameTime(0.8);
    exportAndWait();
    const QStringList frames = m_model->state().resultPaths;
    ASSERT_EQ(frames.size(), 3);
    // 0.8 s × 25 = frame 20. The second movie lasts 0.4 s, which would be index 10, one past its
    // end, so its last frame, 9, is expected.
    EXPECT_EQ(frameIndexAtCentre(frames[0]), 20);
    EXPECT_EQ(frameIndexAtCentre(frames[1]), 9);
    // Three from the mixed run and three frames; the title below counts the latest run alone.
    EXPECT_EQ(records(), 6);
    EXPECT_EQ(m_model->resultTitle(), AppLocalization::format(QStringLiteral("live-photo.result-count.format"), {3}));
}

// At 39 s × 8 the long movie would need 312 frames. It sits in the middle to show both sides of
// the stop: the short one before it keeps its history record, the one after it gets none, and
// resultPaths stays empty although a file was recorded.
TEST_F(LivePhotoToolModelTest, GifOfAMovieOverItsLimitStopsTheRunAfterRecordingTheEarlierOnes)
{
    // 39 one-second frames: more than 300 GIF frames at 8 a second.
    loadAndWait({livePhoto(QStringLiteral("short"), {32, 24}, 10),
                 livePhoto(QStringLiteral("long"), {32, 24}, 39, 0, 1),
                 livePhoto(QStringLiteral("after"), {32, 24}, 10)});
    ASSERT_EQ(m_model->state().components.size(), 3);
    m_model->setOutput(LivePhotoOutput::gif);
    exportAndWait();
    EXPECT_EQ(m_model->state().error, ProcessingError::invalidVideoRange());
    EXPECT_TRUE(m_model->state().resultPaths.isEmpty());
    ASSERT_EQ(records(), 1);
    EXPECT_TRUE(m_history->mainContext().fetchAll().first()->fileName().endsWith(QStringLiteral(".gif")));
}

TEST_F(LivePhotoToolModelTest, NewerLoadWinsAndAccessIsAskedWithoutStoppingTheLoad)
{
    m_library->setStatus(PhotoAuthorizationStatus::notDetermined);
    m_library->setRequestAnswer(PhotoAuthorizationStatus::denied);
    // Built again so that the model under test starts with access undetermined. The fixture's
    // first model was made before the status was set.
    m_model = makeModel();
    const QString first = livePhoto(QStringLiteral("first"), {32, 24}, 10);
    const QString second = livePhoto(QStringLiteral("second"), {32, 24}, 10);
    // Two items here against one in the next load, so the component count tells which load won.
    m_model->load(picks({first, second}));
    m_model->load(picks({second}));
    ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isPreparing; }));
    // Let the older load end too: it must not replace the newer one.
    QTest::qWait(500);
    EXPECT_EQ(m_model->state().components.size(), 1);
    EXPECT_EQ(m_model->state().authorization, PhotoAuthorizationStatus::denied);
    // A lower bound, because two loads were started and the test does not fix how often they ask.
    EXPECT_GE(m_library->accessRequests(), 1);
}

TEST_F(LivePhotoToolModelTest, LibraryPickIsSplitFromTheAssetsResources)
{
    const QString folder = livePhoto(QStringLiteral("library"), {32, 24}, 10);
    FakePhotoLibrary::Entry entry;
    entry.asset.localIdentifier = QStringLiteral("asset-1");
    entry.asset.mediaType = PhotoAssetMediaType::image;
    entry.asset.mediaSubtypes = PhotoAssetMediaSubtype::photoLive;
    // The file names link the two lists: each resource name is a key in resourceFiles, which
    // points at the file holding its bytes.
    entry.resources = {{PhotoAssetResourceType::photo, QStringLiteral("IMG_0001.JPG"), {}},
                       {PhotoAssetResourceType::pairedVideo, QStringLiteral("IMG_0001.MOV"), {}}};
    entry.resourceFiles = {{QStringLiteral("IMG_0001.JPG"), folder + QStringLiteral("/still.jpg")},
                           {QStringLiteral("IMG_0001.MOV"), folder + QStringLiteral("/clip.mov")}};
    m_library->add(entry);
    m_model->load({std::make_shared<LibraryAssetPickerItem>(m_library, QStringLiteral("asset-1"),
                                                            QStringLiteral("IMG_0001.JPG"))});
    ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isPreparing; }));
    ASSERT_EQ(m_model->state().components.size(), 1);
    // The files on disk end in .jpg and .mov, so the capitals show that the extensions follow the
    // resource names.
    EXPECT_TRUE(m_model->state().components[0].stillPath.endsWith(QStringLiteral(".JPG")));
    EXPECT_TRUE(m_model->state().components[0].pairedVideoPath.endsWith(QStringLiteral(".MOV")));
    // One pick, one Live Photo: with nothing skipped there is no feedback to show.
    EXPECT_FALSE(m_model->state().message);
}
