/*
 * Exports small generated movies one at a time and inspects what comes out: size, codecs, length,
 * frame count, orientation and leftover files. Sources and outputs live in separate temporary
 * folders, so the number of files in the output folder tells exactly how many exports succeeded.
 * Results are read back through the project's own probes and, for frame timing, through the
 * ffprobe program, which must be on the path. Each export that should succeed gets a new service,
 * because a cancelled service stays cancelled.
 */
#include "Features/Enhancement/VideoSlimmingService.h"

#include "Core/Services/ProcessingError.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/MediaRefusal.h"
#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"
#include "Support/RealWait.h"
#include "Support/VideoTestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

class VideoSlimmingServiceTest : public ::testing::Test {
protected:
    QString movie(const QString& name, VideoTestFiles::MovieOptions options = {})
    {
        const QString path = m_sources.filePath(name);
        EXPECT_TRUE(VideoTestFiles::writeVideo(path, options)) << name.toStdString();
        return path;
    }
    // Sets the length and quality and leaves the other options at their defaults. The length is
    // checked against the source, so callers pass one that fits it, often from lengthOf.
    VideoSlimmingOptions whole(double seconds, VideoSlimmingQuality quality = VideoSlimmingQuality::Standard) const
    {
        VideoSlimmingOptions options;
        options.quality = quality;
        options.duration = seconds;
        return options;
    }
    // The duration the container reports (a little under frames ÷ rate for these files).
    static double lengthOf(const QString& path) { return MediaProbe::read(path)->durationSeconds; }
    QStringList outputs() const { return QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_sources;
    QTemporaryDir m_out;
    // Declared after m_out because its initializer reads that folder's path, and members are built
    // in declaration order.
    FileExportService m_exporter{m_out.path()};
};

// Which corner of the picture is darkest (the test gradient is darkest at its stored top left).
int darkestCorner(const QImage& image)
{
    // Sampled one pixel in from the edges, so the image must be at least 2 by 2. The index is the
    // answer: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
    const QPoint corners[] = {
        {1, 1}, {image.width() - 2, 1}, {1, image.height() - 2}, {image.width() - 2, image.height() - 2}};
    // The comparison below is strict, so on a tie the lower index wins and a flat picture gives 0.
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (qGray(image.pixel(corners[i])) < qGray(image.pixel(corners[best])))
            best = i;
    return best;
}

} // namespace

TEST_F(VideoSlimmingServiceTest, PresetsWriteEvenUprightH264InTheirBox)
{
    VideoTestFiles::MovieOptions large;
    large.width = 1280;
    large.height = 720;
    large.frames = 10;
    large.audioSampleRate = 44100;
    const QString source = movie(QStringLiteral("large.mp4"), large);
    // The 1280 by 720 source is halved for Compact, taken to three quarters for Standard and left
    // as it is for High, with 16:9 kept throughout.
    const struct {
        VideoSlimmingQuality quality;
        QSize size;
    } cases[] = {
        {VideoSlimmingQuality::Compact, {640, 360}},
        {VideoSlimmingQuality::Standard, {960, 540}},
        {VideoSlimmingQuality::High, {1280, 720}},
    };
    for (const auto& c : cases) {
        VideoSlimmingService service(m_exporter);
        const QString output = service.exportVideo(source, whole(0.4, c.quality));
        // The name is "video-" and an upper-case UUID in groups of 8, 4, 4, 4 and 12 hex digits.
        // The anchors rule out extra text on either side.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^video-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.mp4$"))
                        .match(QFileInfo(output).fileName())
                        .hasMatch())
            << output.toStdString();
        const auto facts = VideoTestFiles::readFacts(output);
        EXPECT_EQ(facts.videoCodec, QStringLiteral("h264"));
        // This pixel format stores colour at half the width and height, which is why the output
        // sides have to be even.
        EXPECT_EQ(facts.pixelFormat, QStringLiteral("yuv420p"));
        EXPECT_EQ(QSize(facts.width, facts.height), c.size);
        EXPECT_EQ(facts.audioCodec, QStringLiteral("aac"));
        EXPECT_NEAR(facts.durationSeconds, 0.4, 0.1);
    }
    // No working files are left beside the outputs.
    EXPECT_EQ(outputs().size(), 3);
}

TEST_F(VideoSlimmingServiceTest, TurnsOddAndRotatedPicturesUpright)
{
    VideoTestFiles::MovieOptions turned;
    turned.width = 96;
    turned.height = 48;
    turned.rotationDegrees = 90;
    const QString rotated = movie(QStringLiteral("portrait.mov"), turned);
    VideoSlimmingService service(m_exporter);
    const QString output = service.exportVideo(rotated, whole(0.5, VideoSlimmingQuality::High));
    const auto facts = VideoTestFiles::readFacts(output);
    // The stored 96 by 48 picture must come out as 48 by 96 in the coded size itself.
    EXPECT_EQ(QSize(facts.width, facts.height), QSize(48, 96));
    // Shown turned clockwise: the stored top left is now the top right.
    const auto frame = PhotoThumbnailRenderer::render(output, true, QSize(48, 96), PhotoImageContentMode::aspectFit);
    ASSERT_TRUE(frame);
    // The size alone cannot tell the direction of the turn. An anticlockwise turn would put the
    // dark corner at bottom left, index 2.
    EXPECT_EQ(darkestCorner(*frame), 1);

    // One size that is odd on both sides, and the smallest picture there is, which cannot be
    // rounded down to even without vanishing.
    for (const QSize odd : {QSize(161, 121), QSize(1, 1)}) {
        VideoTestFiles::MovieOptions options;
        options.width = odd.width();
        options.height = odd.height();
        options.frames = 5;
        const QString source = movie(QStringLiteral("odd-%1.mp4").arg(odd.width()), options);
        VideoSlimmingService oddService(m_exporter);
        const auto oddFacts = VideoTestFiles::readFacts(
            oddService.exportVideo(source, whole(lengthOf(source), VideoSlimmingQuality::High)));
        EXPECT_EQ(oddFacts.width % 2, 0);
        EXPECT_EQ(oddFacts.height % 2, 0);
        // An odd width goes down, so 161 may give at most 160. A width of 1 is the exception and
        // may rise to 2.
        EXPECT_LE(oddFacts.width, qMax(2, odd.width()));
    }
}

TEST_F(VideoSlimmingServiceTest, CropsToTheChosenRatio)
{
    VideoTestFiles::MovieOptions wide;
    wide.width = 320;
    wide.height = 180;
    wide.frames = 10;
    const QString source = movie(QStringLiteral("wide.mp4"), wide);
    // The height is worked out from the width, so it may exceed the source's 180 lines. High is
    // used because it leaves even a 1280 by 720 picture unscaled, so the sizes here come from the
    // ratio.
    const struct {
        VideoSlimmingAspectRatio ratio;
        QSize size;
    } cases[] = {
        {VideoSlimmingAspectRatio::Square, {320, 320}},   // the width stays, the height follows the ratio
        {VideoSlimmingAspectRatio::Portrait, {320, 568}}, // 320 ÷ 0.5625 = 568.9 → 569, then even
        {VideoSlimmingAspectRatio::Landscape, {320, 180}},
    };
    for (const auto& c : cases) {
        VideoSlimmingService service(m_exporter);
        VideoSlimmingOptions options = whole(0.3, VideoSlimmingQuality::High);
        options.aspectRatio = c.ratio;
        const auto facts = VideoTestFiles::readFacts(service.exportVideo(source, options));
        EXPECT_EQ(QSize(facts.width, facts.height), c.size) << int(c.ratio);
    }
}

TEST_F(VideoSlimmingServiceTest, SoundFollowsMuteAndSource)
{
    VideoTestFiles::MovieOptions withSound;
    withSound.audioSampleRate = 44100;
    const QString loud = movie(QStringLiteral("loud.mp4"), withSound);
    const QString silent = movie(QStringLiteral("silent.mp4"));

    VideoSlimmingOptions muted = whole(0.5);
    muted.isMuted = true;
    EXPECT_TRUE(
        VideoTestFiles::readFacts(VideoSlimmingService(m_exporter).exportVideo(loud, muted)).audioCodec.isEmpty());
    // A source with no sound must export without an audio track, not fail for lack of one.
    EXPECT_TRUE(VideoTestFiles::readFacts(VideoSlimmingService(m_exporter).exportVideo(silent, whole(0.5)))
                    .audioCodec.isEmpty());
    // The same loud file without the mute keeps its sound, which shows that the empty codec in the
    // first check comes from the mute option.
    EXPECT_EQ(VideoTestFiles::readFacts(VideoSlimmingService(m_exporter).exportVideo(loud, whole(0.5))).audioCodec,
              QStringLiteral("aac"));
}

namespace {
// ffprobe's own reading of a written movie: "nb_read_frames" (pictures decoded) and the
// container's "duration".
QMap<QString, QString> probeWithFfprobe(const QString& path)
{
    QProcess ffprobe;
    // Counting frames makes ffprobe decode the stream instead of trusting a number in the header.
    // The output format gives bare key=value lines, such as nb_read_frames=10.
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("v:0"), QStringLiteral("-count_frames"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=nb_read_frames:format=duration"), QStringLiteral("-of"),
                   QStringLiteral("default=noprint_wrappers=1"), path});
    QMap<QString, QString> values;
    // This is also false when the program could not be started. The empty map then fails the
    // caller's comparisons instead of crashing them.
    if (!ffprobe.waitForFinished(RealWait::ceilingMs))
        return values;
    // Split at the first equals sign: "duration=0.400000" is stored as 0.400000 under duration.
    // Trimming drops a carriage return at the line's end.
    for (const QString& line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        values.insert(line.section(u'=', 0, 0), line.section(u'=', 1).trimmed());
    return values;
}
} // namespace

TEST_F(VideoSlimmingServiceTest, EveryFrameKeepsItsDurationTheLastOneToo)
{
    // A one-frame clip once came out as a 0-second movie with nothing to decode, and every
    // other movie lost its last frame's time.
    const struct {
        int frames;
        int rate;
        VideoSlimmingAspectRatio ratio;
    } cases[] = {
        {1, 25, VideoSlimmingAspectRatio::Original},
        {10, 25, VideoSlimmingAspectRatio::Original},
        {12, 24, VideoSlimmingAspectRatio::Square}, // through the 30-frames-a-second crop
    };
    for (const auto& c : cases) {
        VideoTestFiles::MovieOptions options;
        options.frames = c.frames;
        options.framesPerSecond = c.rate;
        // With this set the source reports its full length, so one frame at 25 a second is 0.04 s.
        // The assertion below holds it to that, since the later checks have to detect a single
        // missing frame.
        options.frameDurations = true;
        const QString source = movie(QStringLiteral("clip-%1.mp4").arg(c.frames), options);
        // The cast matters: in whole numbers 1 / 25 would be 0.
        const double seconds = double(c.frames) / c.rate;
        ASSERT_NEAR(lengthOf(source), seconds, 1e-3) << c.frames;
        VideoSlimmingOptions slim = whole(lengthOf(source));
        slim.aspectRatio = c.ratio;
        const QString output = VideoSlimmingService(m_exporter).exportVideo(source, slim);
        // Without a crop the frame count is unchanged. The Square clip lasts 12 / 24 = 0.5 s and
        // is resampled to 30 a second, which gives 15 frames.
        const int expectedFrames =
            c.ratio == VideoSlimmingAspectRatio::Original ? c.frames : int(std::lround(seconds * 30));
        EXPECT_EQ(VideoTestFiles::countDecodedFrames(output), expectedFrames) << c.frames;
        // The tolerance of 2 ms is far below one frame, which lasts 33 ms even at 30 a second, so
        // a dropped last frame cannot slip through.
        EXPECT_NEAR(lengthOf(output), seconds, 0.002) << c.frames;
        const QMap<QString, QString> ffprobe = probeWithFfprobe(output);
        EXPECT_EQ(ffprobe.value(QStringLiteral("nb_read_frames")), QString::number(expectedFrames)) << c.frames;
        EXPECT_NEAR(ffprobe.value(QStringLiteral("duration")).toDouble(), seconds, 0.002) << c.frames;
    }
}

TEST_F(VideoSlimmingServiceTest, TransportStreamsAreTakenOtherContainersAreNamed)
{
    VideoTestFiles::MovieOptions options;
    options.container = "mpegts";
    options.frames = 10;
    options.frameDurations = true;
    // The names mix upper and lower case, and the same stream is written under the three
    // extensions.
    for (const char* name : {"camcorder.MTS", "broadcast.ts", "disc.m2ts"}) {
        SCOPED_TRACE(name);
        const QString source = movie(QString::fromLatin1(name), options);
        const auto facts =
            VideoTestFiles::readFacts(VideoSlimmingService(m_exporter).exportVideo(source, whole(lengthOf(source))));
        EXPECT_EQ(facts.videoCodec, QStringLiteral("h264"));
        EXPECT_NEAR(facts.durationSeconds, 0.4, 0.01);
    }
    // The other options stay as they were, so the container and its extension are what make this
    // export fail.
    options.container = "matroska";
    const QString mkv = movie(QStringLiteral("clip.mkv"), options);
    // Caught by hand rather than with EXPECT_THROW, because the error's content is checked as well
    // as its type.
    try {
        VideoSlimmingService(m_exporter).exportVideo(mkv, whole(0.4));
        ADD_FAILURE() << "took a Matroska file";
    } catch (const ProcessingError& error) {
        EXPECT_EQ(error, ProcessingError::unreadableFile(mkv));
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("clip.mkv")));
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("MP4, MOV, M4V, TS, M2TS, MTS")));
    }
}

TEST_F(VideoSlimmingServiceTest, RangeEdges)
{
    VideoTestFiles::MovieOptions fiveSeconds;
    fiveSeconds.width = 64;
    fiveSeconds.height = 48;
    fiveSeconds.frames = 50;
    fiveSeconds.framesPerSecond = 10;
    const QString source = movie(QStringLiteral("five.mp4"), fiveSeconds);
    const double length = lengthOf(source);
    ASSERT_NEAR(length, 5.0, 0.15);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The end may overshoot the source by a rounding error: 0.5 ms is accepted and 2 ms is not.
    // NaN needs its own rows because every ordered comparison with it is false, so a plain "less
    // than zero" test would let it pass.
    const struct {
        double start;
        double duration;
        bool accepted;
    } cases[] = {
        {0, length, true},
        {0, length + 0.0005, true},
        {0, length + 0.002, false},
        {-0.1, 1, false},
        {0, 0, false},
        {2, length - 2, true},
        {nan, 1, false},
        {0, nan, false},
    };
    for (const auto& c : cases) {
        VideoSlimmingService service(m_exporter);
        VideoSlimmingOptions options = whole(c.duration, VideoSlimmingQuality::Compact);
        options.start = c.start;
        if (c.accepted) {
            const auto facts = VideoTestFiles::readFacts(service.exportVideo(source, options));
            // The small overshoot is not expected in the output, so the wanted length is capped at
            // what remains after the start.
            EXPECT_NEAR(facts.durationSeconds, std::min(c.duration, length - c.start), 0.25)
                << c.start << "+" << c.duration;
        } else {
            EXPECT_THROW(service.exportVideo(source, options), ProcessingError) << c.start << "+" << c.duration;
        }
    }
    // Three of the eight ranges are accepted, and the refused ones must leave no file behind.
    EXPECT_EQ(outputs().size(), 3);
}

TEST_F(VideoSlimmingServiceTest, BadInputsFailWithTheFileAndLeaveNothing)
{
    VideoTestFiles::MovieOptions soundOnly;
    soundOnly.includeVideo = false;
    soundOnly.audioSampleRate = 44100;
    const QString audio = movie(QStringLiteral("voice.mp4"), soundOnly);
    VideoTestFiles::MovieOptions empty;
    empty.frames = 0;
    const QString zero = movie(QStringLiteral("empty.mp4"), empty);
    // A folder with a movie's extension, so a check of the name alone would let it through.
    QDir(m_sources.path()).mkdir(QStringLiteral("folder.mov"));
    for (const QString& path : {audio, zero, m_sources.filePath(QStringLiteral("folder.mov")),
                                m_sources.filePath(QStringLiteral("missing.mp4"))}) {
        try {
            VideoSlimmingService(m_exporter).exportVideo(path, whole(1));
            ADD_FAILURE() << "accepted " << path.toStdString();
        } catch (const ProcessingError& error) {
            EXPECT_EQ(error, ProcessingError::unreadableFile(path)) << path.toStdString();
            // The sound-only file compares equal to the same error as the others, but its text
            // must give the specific reason that there is no video.
            if (path == audio) {
                EXPECT_EQ(error.errorDescription(), MediaRefusal::noVideo(audio).errorDescription());
            }
        }
    }
    EXPECT_TRUE(outputs().isEmpty());
}

TEST_F(VideoSlimmingServiceTest, ProgressEndsWithOneAndCancelLeavesNoFile)
{
    VideoTestFiles::MovieOptions longer;
    longer.width = 320;
    longer.height = 240;
    longer.frames = 100;
    const QString source = movie(QStringLiteral("longer.mp4"), longer);

    const double length = lengthOf(source);
    // The reports must never fall, and 1.0 must come exactly once, as the last one, so a caller
    // can take it as the sign of completion.
    QList<double> reports;
    VideoSlimmingService service(m_exporter);
    service.exportVideo(source, whole(length), [&](double v) { reports.append(v); });
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last(), 1.0);
    EXPECT_EQ(reports.count(1.0), 1);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));

    // Cancelled before: fails at once, and stays cancelled.
    VideoSlimmingService early(m_exporter);
    early.cancelExport();
    EXPECT_THROW(early.exportVideo(source, whole(length)), OperationCancelled);
    // A second try on the same service fails too: starting an export does not clear an earlier
    // cancel.
    EXPECT_THROW(early.exportVideo(source, whole(length)), OperationCancelled);

    // Cancelled during: at the first progress report.
    VideoSlimmingService during(m_exporter);
    // Atomic, so the count holds whichever thread delivers the reports.
    std::atomic<int> calls = 0;
    EXPECT_THROW(during.exportVideo(source, whole(length),
                                    [&](double) {
                                        ++calls;
                                        // The cancel comes from inside the export's own callback,
                                        // so cancelExport must not wait there for the export to
                                        // end.
                                        during.cancelExport();
                                    }),
                 OperationCancelled);
    EXPECT_GE(calls.load(), 1);
    // The one file is from the uncancelled export at the top. The three cancelled attempts add
    // nothing, not even a hidden partial file.
    EXPECT_EQ(outputs().size(), 1);
}
