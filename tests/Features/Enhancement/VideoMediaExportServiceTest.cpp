/*
 * Checks the export of single frames and GIFs from a movie, along with the GIF option limits and
 * the size estimates shown before an export. The fixture writes a one-second movie in which the
 * grey of each frame encodes its index, so a test can read an exported picture and tell which
 * moment it came from. Exports go to a separate output folder, and listing that folder shows
 * whether a refused or cancelled export left anything behind.
 */
#include "Features/Enhancement/VideoMediaExportService.h"

#include "Core/Services/ProcessingError.h"
#include "Features/Enhancement/LivePhotoExportPreview.h"
#include "Platform/Media/MediaProbe.h"
#include "Support/GifTestFiles.h"
#include "Support/VideoTestFiles.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include <limits>

#include <gtest/gtest.h>

namespace {

class VideoMediaExportServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkdir(QStringLiteral("out"));
        VideoTestFiles::MovieOptions options;
        options.greyByFrameIndex = true;
        options.frameDurations = true;
        ASSERT_TRUE(VideoTestFiles::writeVideo(movie(), options)); // 1 s, 25 frames
        // Taken from the written file and not assumed to be exactly 1, because the range tests
        // work with fractions of a millisecond around the end.
        m_duration = MediaProbe::read(movie())->durationSeconds;
    }

    QString movie() const { return m_dir.filePath(QStringLiteral("clip.mp4")); }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    FileExportService exporter() const { return FileExportService(outputFolder()); }
    // Hidden files are listed too, so a leftover temporary file with a dotted name would also be
    // noticed.
    QStringList outputs() const
    {
        return QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
    double m_duration = 0;
};

// The movie frame a grey picture was made from, read at its centre.
int frameIndexOf(const QImage& image)
{
    return VideoTestFiles::frameIndexOfGrey(qGray(image.pixel(image.width() / 2, image.height() / 2)));
}

// Gives the case of a thrown ProcessingError, or nothing if the call returns normally. An
// exception of another type passes through and fails the test.
template <typename Call>
std::optional<ProcessingError::Case> errorCaseOf(Call call)
{
    try {
        call();
    } catch (const ProcessingError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

} // namespace

TEST(VideoGIFOptions, ValidatedAcceptsOnlyTheToolsBounds)
{
    // Comparisons with NaN are false, so a plain check for too small or too large would let it
    // through; the NaN rows make sure it is refused.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fields are start, duration, fps, maxPixel and loopCount. Each limit is tried from both
    // sides where it matters: 30 fps passes and 31 fails, 64 and 1080 pixels pass while 63 and
    // 1081 fail, and 10 s passes at 30 fps while 10.1 s fails.
    const struct {
        VideoGIFOptions options;
        bool accepted;
    } cases[] = {
        {{0, 1, 8, 640, 0}, true},
        {{0, 10, 30, 640, 0}, true},
        {{0, 1, 8, 64, 0}, true},
        {{0, 1, 8, 1080, 0}, true},
        {{0, 1, 0, 640, 0}, false},
        {{0, 1, 31, 640, 0}, false},
        {{0, 1, 8, 63, 0}, false},
        {{0, 1, 8, 1081, 0}, false},
        {{0, 1, 8, 640, -1}, false},
        {{0, 0, 8, 640, 0}, false},
        {{-0.1, 1, 8, 640, 0}, false},
        {{0, 10.1, 30, 640, 0}, false},
        {{nan, 1, 8, 640, 0}, false},
        {{0, nan, 8, 640, 0}, false},
        {{0, std::numeric_limits<double>::infinity(), 8, 640, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.options.start << " " << c.options.duration << " " << c.options.fps << " "
                                        << c.options.maxPixel << " " << c.options.loopCount);
        // Accepted options come back unchanged; values out of range are refused, not clamped.
        if (c.accepted)
            EXPECT_EQ(c.options.validated(), c.options);
        else
            EXPECT_THROW(c.options.validated(), ProcessingError);
    }
}

TEST(LivePhotoExportPreview, EstimatesFollowTheFormulaAndItsFloors)
{
    // The GIF numbers follow from the size scaled down to a longest side of 640: 640 × 360 × 3 s ×
    // 0.96 = 663552, the same for portrait. A 480 × 360 movie is not enlarged: 480 × 360 × 3 ×
    // 0.96 = 497664.
    const struct {
        QSizeF size;
        double duration;
        qint64 stillBytes, videoBytes;
        LivePhotoExportFormat format;
        qint64 expected;
    } cases[] = {
        {{1920, 1080}, 3, 0, 0, LivePhotoExportFormat::gif, 663552},
        {{1080, 1920}, 3, 0, 0, LivePhotoExportFormat::gif, 663552},
        {{480, 360}, 3, 0, 0, LivePhotoExportFormat::gif, 497664},
        {{1920, 1080}, 3, 2000000, 0, LivePhotoExportFormat::frame, 580608},
        {{1920, 1080}, 3, 400000, 0, LivePhotoExportFormat::frame, 400000},
        {{1920, 1080}, 3, 0, 0, LivePhotoExportFormat::frame, 1},
        {{1920, 1080}, 0, 0, 0, LivePhotoExportFormat::gif, 1},
        {{0, 0}, 3, 500, 9000, LivePhotoExportFormat::gif, 1},
        {{0, 0}, 3, 500, 9000, LivePhotoExportFormat::frame, 1},
        {{1920, 1080}, 3, 500, 0, LivePhotoExportFormat::video, 0},
        {{1920, 1080}, 3, 500, 7777, LivePhotoExportFormat::video, 7777},
        {{1920, 1080}, std::numeric_limits<double>::quiet_NaN(), 0, 0, LivePhotoExportFormat::gif, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " " << int(c.format));
        // A frame is estimated as the smaller of the still's bytes and 0.28 per pixel: 1920 × 1080
        // × 0.28 = 580608 against 2000000, but 400000 stays. GIF and frame never fall below 1,
        // while a video gives its byte count as it is, even 0.
        EXPECT_EQ((LivePhotoExportPreview{c.duration, c.size, c.stillBytes, c.videoBytes}.estimatedBytes(c.format)),
                  c.expected);
    }
}

TEST_F(VideoMediaExportServiceTest, FrameIsThePictureOnScreenAndTheRangeEndsAMillisecondPastTheMovie)
{
    VideoMediaExportService service(exporter());
    QList<double> progress;
    const QString middle = service.exportFrame(movie(), {0.5}, [&](double p) { progress << p; });
    // A single frame has no steps in between, so exactly one report is made, at the end.
    EXPECT_EQ(progress, QList<double>{1.0});
    EXPECT_TRUE(QFileInfo(middle).fileName().startsWith(QStringLiteral("video-frame-")));
    EXPECT_TRUE(middle.endsWith(QStringLiteral(".jpg")));
    QImageReader middleReader(middle);
    EXPECT_EQ(middleReader.format(), "jpeg");
    // 0.5 s × 25 frames a second = 12.5, and the picture on screen at that moment is still frame
    // 12.
    EXPECT_EQ(frameIndexOf(middleReader.read()), 12);

    // Just past the end still counts and takes the last picture.
    const QString last = service.exportFrame(movie(), {m_duration + 0.0005});
    EXPECT_EQ(frameIndexOf(QImage(last)), 24);
    EXPECT_EQ(frameIndexOf(QImage(service.exportFrame(movie(), {0}))), 0);

    // Listed before the refused calls, so the comparison at the end shows that none of them added
    // or removed a file.
    const QStringList before = outputs();
    progress.clear();
    // 0.002 s past the end is beyond the tolerance of one millisecond, where 0.0005 s above was
    // within it.
    for (double bad : {m_duration + 0.002, -0.1, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorCaseOf([&] { service.exportFrame(movie(), {bad}, [&](double p) { progress << p; }); }),
                  ProcessingError::Case::InvalidVideoRange);
    }
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(outputs(), before);
}

TEST_F(VideoMediaExportServiceTest, FrameOfATurnedMovieStandsUpright)
{
    VideoTestFiles::MovieOptions options;
    // The sides differ so that a missing turn would show: 160 × 96 turned by 90 degrees must come
    // out as 96 × 160.
    options.width = 160;
    options.height = 96;
    options.rotationDegrees = 90;
    const QString turned = m_dir.filePath(QStringLiteral("turned.mov"));
    options.container = "mov";
    ASSERT_TRUE(VideoTestFiles::writeVideo(turned, options));
    const QImage frame(VideoMediaExportService(exporter()).exportFrame(turned, {0.2}));
    EXPECT_EQ(frame.size(), QSize(96, 160));
}

TEST_F(VideoMediaExportServiceTest, MoviesWithoutPicturesOrDurationAreUnreadableAndLeaveNothing)
{
    VideoTestFiles::MovieOptions soundOnly;
    soundOnly.includeVideo = false;
    soundOnly.audioSampleRate = 44100;
    soundOnly.audioSeconds = 1;
    const QString sound = m_dir.filePath(QStringLiteral("sound.mov"));
    soundOnly.container = "mov";
    ASSERT_TRUE(VideoTestFiles::writeVideo(sound, soundOnly));
    QFile original(movie());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QString truncated = m_dir.filePath(QStringLiteral("truncated.mp4"));
    QFile cut(truncated);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Only the first third of a valid movie is kept, so the file starts like one but cannot be
    // read as one.
    cut.write(original.read(original.size() / 3));
    cut.close();
    const QString playlist = m_dir.filePath(QStringLiteral("list.mov"));
    QFile list(playlist);
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // A text playlist under a movie's name that points to another file. It has to be refused as
    // unreadable and not followed.
    list.write("#EXTM3U\n#EXTINF:1,\nfile:///etc/passwd\n");
    list.close();
    // A folder whose name ends like a movie's, for a path that exists but is no file.
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.mov"));

    for (const QString& path : {sound, truncated, playlist, m_dir.filePath(QStringLiteral("folder.mov"))}) {
        SCOPED_TRACE(path.toStdString());
        VideoMediaExportService service(exporter());
        EXPECT_EQ(errorCaseOf([&] { service.exportFrame(path, {0}); }), ProcessingError::Case::UnreadableFile);
        EXPECT_EQ(errorCaseOf([&] {
                      service.exportGIF(path, {0, 0.5, 8, 640, 0});
                  }),
                  ProcessingError::Case::UnreadableFile);
    }
    EXPECT_TRUE(outputs().isEmpty());
}

TEST_F(VideoMediaExportServiceTest, GifHasEveryPlannedFrameWithCarriedDelaysAndEndlessLoop)
{
    VideoMediaExportService service(exporter());
    QList<double> progress;
    const QString gif = service.exportGIF(movie(), {0, 1.0, 8, 640, 0}, [&](double p) { progress << p; });
    EXPECT_TRUE(QFileInfo(gif).fileName().startsWith(QStringLiteral("video-gif-")));
    // 1 s at 8 fps makes eight frames, with one report after each. Eighths are exact in binary, so
    // the doubles can be compared directly.
    EXPECT_EQ(progress, (QList<double>{0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0}));
    const auto facts = GifTestFiles::readGif(gif);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->imageCount, 8);
    // GIF delays are whole hundredths of a second, and 100 / 8 = 12.5. The rounding error is
    // carried on, so 13 and 12 alternate and the sum stays 100.
    EXPECT_EQ(facts->delays, (QList<int>{13, 12, 13, 12, 13, 12, 13, 12}));
    EXPECT_EQ(facts->loop, 0);
    // The limit of 640 only shrinks; a smaller movie keeps its size.
    EXPECT_EQ(QSize(facts->width, facts->height), QSize(160, 120));
    // Frame i shows the movie at i / 8 s: 25 frames a second, so frame floor(i × 25 / 8).
    QImageReader reader(gif);
    for (int i = 0; i < 8; ++i) {
        const QImage frame = reader.read();
        ASSERT_FALSE(frame.isNull()) << i;
        EXPECT_EQ(frameIndexOf(frame), i * 25 / 8) << i;
    }

    // 0.3 s × 8 fps = 2.4, which is rounded up to three frames. With a limit of 64 the 160 × 120
    // picture becomes 64 × 48.
    const auto short3 = GifTestFiles::readGif(service.exportGIF(movie(), {0, 0.3, 8, 64, 0}));
    ASSERT_TRUE(short3);
    EXPECT_EQ(short3->imageCount, 3);
    EXPECT_EQ(QSize(short3->width, short3->height), QSize(64, 48));
}

TEST_F(VideoMediaExportServiceTest, GifRangeMayEndAMillisecondPastTheMovie)
{
    VideoMediaExportService service(exporter());
    EXPECT_NO_THROW(service.exportGIF(movie(), {0, m_duration + 0.0005, 8, 640, 0}));
    const QStringList before = outputs();
    EXPECT_EQ(errorCaseOf([&] {
                  service.exportGIF(movie(), {0, m_duration + 0.01, 8, 640, 0});
              }),
              ProcessingError::Case::InvalidVideoRange);
    EXPECT_EQ(errorCaseOf([&] {
                  // The range is fine here, but 2000 pixels is above the limit of 1080, which is
                  // reported as the same error case.
                  service.exportGIF(movie(), {0, 1, 8, 2000, 0});
              }),
              ProcessingError::Case::InvalidVideoRange);
    EXPECT_EQ(outputs(), before);
}

// Cancels from inside the progress callback, at the second of eight frames, so the export is
// certain to be under way. The cancellation then stays with the service: later exports are refused
// although no token is passed to them.
TEST_F(VideoMediaExportServiceTest, CancelledGifLeavesNoFileAndTheServiceRefusesLaterExports)
{
    VideoMediaExportService service(exporter());
    CancellationToken cancel;
    int reports = 0;
    EXPECT_THROW(service.exportGIF(
                     movie(), {0, 1.0, 8, 640, 0},
                     [&](double) {
                         if (++reports == 2)
                             cancel.cancel();
                     },
                     cancel),
                 OperationCancelled);
    // Fewer than eight reports show that the export stopped early instead of running to its end
    // and then throwing.
    EXPECT_LT(reports, 8);
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_THROW(service.exportFrame(movie(), {0}), OperationCancelled);
    EXPECT_THROW(service.exportGIF(movie(), {0, 0.3, 8, 640, 0}), OperationCancelled);
    EXPECT_TRUE(outputs().isEmpty());
    // A new service for the same folder works, so the refusal belongs to the cancelled object
    // alone.
    EXPECT_NO_THROW(VideoMediaExportService(exporter()).exportFrame(movie(), {0}));
}
