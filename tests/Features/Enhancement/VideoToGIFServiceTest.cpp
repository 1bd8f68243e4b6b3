/*
 * Checks the path from GIF options to the finished file: clamping and bounds of the requested
 * range, the rounding of frame delays, the choice of source pictures, and the export as a whole.
 * Source clips are generated by VideoTestFiles and the GIFs are read back with readGif or
 * QImageReader, so expectations hold for the bytes on disk as well as for the returned result.
 * Finished GIFs land in the shared temporary root of FileExportService, outside the fixture's
 * directory. A test that looks for leftovers must therefore remove its own successful results
 * first.
 */
#include "Features/Enhancement/VideoToGIFService.h"

#include "Core/Services/FileExportService.h"
#include "Core/Services/ProcessingError.h"
#include "Platform/Media/GifWriter.h"
#include "Platform/Media/MediaRefusal.h"
#include "Platform/Media/VideoFrameReader.h"
#include "Support/GifTestFiles.h"
#include "Support/VideoTestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <numeric>

#include <gtest/gtest.h>

using GifTestFiles::readGif;

namespace {

// The braces fill VideoToGIFOptions by position, so the order here must match it. The defaults are
// values validated() accepts, which lets a case vary one bound at a time.
VideoToGIFOptions gifOptions(double start, double duration, int fps = 15, int maxPixel = 640, int loop = 0)
{
    return VideoToGIFOptions{start, duration, fps, maxPixel, loop};
}

} // namespace

// Ranges are moved into the clip, while a bad fps, size, loop count or non-finite time throws. A
// start of 5 s in a 2 s clip moves to 2 - 0.1 = 1.9 s and the length is raised to the 0.2 s
// minimum, so a valid range may end 0.1 s past the clip.
TEST(VideoToGIFOptions, ValidatedClampsRangeAndChecksBounds)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Neighbouring rows sit on both sides of a limit: 20 s at 30 fps is 600 frames and passes,
    // 20.1 s is 603 and throws; sizes 120 and 1920 pass, 119 and 1921 throw.
    const struct {
        VideoToGIFOptions options;
        double source;
        std::optional<std::pair<double, double>> expected; // none: rejected
    } cases[] = {
        {gifOptions(3, 2), 10, std::pair{3.0, 2.0}},
        {gifOptions(5, 4), 2, std::pair{1.9, 0.2}},
        {gifOptions(0, 3), 0.05, std::pair{0.0, 0.2}},
        {gifOptions(-1, 3), 10, std::pair{0.0, 3.0}},
        {gifOptions(8, 5), 10, std::pair{8.0, 2.0}},
        {gifOptions(0, 20, 30), 25, std::pair{0.0, 20.0}},
        {gifOptions(0, 1, 15, 120), 5, std::pair{0.0, 1.0}},
        {gifOptions(0, 1, 15, 1920), 5, std::pair{0.0, 1.0}},
        {gifOptions(0, 20.1, 30), 25, std::nullopt},
        {gifOptions(0, 1, 0), 5, std::nullopt},
        {gifOptions(0, 1, 31), 5, std::nullopt},
        {gifOptions(0, 1, 15, 119), 5, std::nullopt},
        {gifOptions(0, 1, 15, 1921), 5, std::nullopt},
        {gifOptions(0, 1, 15, 640, -1), 5, std::nullopt},
        {gifOptions(inf, 1), 5, std::nullopt},
        {gifOptions(0, nan), 5, std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.expected) {
            const VideoToGIFOptions v = c.options.validated(c.source);
            EXPECT_NEAR(v.start, c.expected->first, 1e-9) << c.options.start << " " << c.options.duration;
            EXPECT_NEAR(v.duration, c.expected->second, 1e-9) << c.options.start << " " << c.options.duration;
        } else {
            EXPECT_THROW(c.options.validated(c.source), ProcessingError) << c.options.fps << " " << c.options.duration;
        }
    }
    EXPECT_EQ(gifOptions(0, 0.2, 15).frameCount(), 3);
}

TEST(GifWriter, DelaysCarryTheirRounding)
{
    // Frame k starts at the hundredth nearest k / fps: 0, 7, 13, 20 at 15 fps.
    EXPECT_EQ(GifWriter::frameDelays(6, 15), (QList<int>{7, 6, 7, 7, 6, 7}));
    EXPECT_EQ(GifWriter::frameDelays(3, 10), (QList<int>{10, 10, 10}));
    // At 30 fps the frames start at 0, 3.33, 6.67 and 10 hundredths, rounded to 0, 3, 7 and 10,
    // and the delays are the differences.
    EXPECT_EQ(GifWriter::frameDelays(3, 30), (QList<int>{3, 4, 3}));
    // A tie rounds up: 12.5 becomes 13 and 37.5 becomes 38, which gives 13, 12, 13, 12.
    EXPECT_EQ(GifWriter::frameDelays(4, 8), (QList<int>{13, 12, 13, 12}));
    for (const int fps : {1, 7, 12, 15, 24, 29, 30}) {
        const QList<int> delays = GifWriter::frameDelays(600, fps);
        int start = 0;
        for (int k = 0; k < delays.size(); ++k) {
            // Both sides are scaled by fps to stay in integers: being within half a hundredth
            // means start × fps and 100k differ by at most fps / 2, rounded up for odd rates (8 at
            // 15 fps). As start is the sum of the earlier delays, drift over 600 frames would show
            // here.
            EXPECT_LE(std::abs(start * fps - k * 100), fps / 2 + fps % 2) << fps << " fps, frame " << k;
            // 100 / 30 is 3.33, so even the fastest rate may not round a delay below 3.
            EXPECT_GE(delays[k], 3) << fps << " fps, frame " << k;
            start += delays[k];
        }
    }
}

// Each GIF frame is the source picture on screen at its planned time: not the next one, and
// the frame starts when that time comes.
TEST(GifWriter, FramesAreThePicturesOnScreenAtTheirTimes)
{
    QTemporaryDir dir;
    // The expected index is the whole part of (start + k / fps) × sourceFps. From 24 to 15 fps
    // that is 1.6k: 0, 1.6, 3.2 and 4.8 give pictures 0, 1, 3 and 4.
    const struct {
        int sourceFps;
        double start;
        int fps;
        int frames;
        QList<int> pictures; // source frame index of each GIF frame
    } cases[] = {
        // Every other picture of a 30 fps clip.
        {30, 0.2, 15, 12, {6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28}},
        // 0.5 s falls between pictures 12 (0.48 s) and 13 (0.52 s): 12 is on screen.
        {25, 0.5, 10, 9, {12, 15, 17, 20, 22, 25, 27, 30, 32}},
        {24, 0, 15, 12, {0, 1, 3, 4, 6, 8, 9, 11, 12, 14, 16, 17}},
    };
    for (const auto& c : cases) {
        VideoTestFiles::MovieOptions movie;
        movie.framesPerSecond = c.sourceFps;
        movie.frames = 36;
        // The grey level of a picture encodes its index, which frameIndexOfGrey turns back after
        // the scaling and the GIF palette.
        movie.greyByFrameIndex = true;
        const QString source = dir.filePath(QStringLiteral("grey-%1.mp4").arg(c.sourceFps));
        ASSERT_TRUE(VideoTestFiles::writeVideo(source, movie));
        GifWriteRequest request;
        request.inputPath = source;
        request.outputPath = dir.filePath(QStringLiteral("grey-%1.gif").arg(c.sourceFps));
        request.start = c.start;
        request.frameCount = c.frames;
        request.fps = c.fps;
        request.maxPixel = 160;
        EXPECT_EQ(GifWriter::write(request, CancellationToken()).writtenFrames, c.frames) << c.sourceFps;

        QImageReader reader(request.outputPath);
        QList<int> pictures;
        // read() steps through the animation and returns a null image after the last frame; a
        // decoding error ends the loop as well and then shows up as a short list.
        for (QImage image = reader.read(); !image.isNull(); image = reader.read())
            pictures << VideoTestFiles::frameIndexOfGrey(qRed(image.pixel(image.width() / 2, image.height() / 2)));
        EXPECT_EQ(pictures, c.pictures) << c.sourceFps << " fps source";
    }
}

class VideoToGIFServiceTest : public ::testing::Test {
protected:
    // The file name is made from frame count and rotation alone, so two clips in one test that
    // differ only in size would overwrite each other. EXPECT_TRUE is used because the ASSERT
    // macros return without a value and so need a void function.
    QString movie(int frames, int width = 320, int height = 240, double rotation = 0)
    {
        VideoTestFiles::MovieOptions options;
        options.frames = frames;
        options.width = width;
        options.height = height;
        options.rotationDegrees = rotation;
        const QString path = m_dir.filePath(QStringLiteral("clip-%1-%2.mp4").arg(frames).arg(rotation));
        EXPECT_TRUE(VideoTestFiles::writeVideo(path, options));
        return path;
    }
    // The pattern has a leading wildcard and hidden files are included, so files with a prefix
    // before gif- are found as well as finished ones.
    QStringList leftovers() const
    {
        return QDir(FileExportService::temporaryRoot())
            .entryList({QStringLiteral("*gif-*")}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir m_dir;
    VideoToGIFService m_service;
};

TEST_F(VideoToGIFServiceTest, WritesFramesDelaysLoopAndSize)
{
    const QString source = movie(50); // 2 s at 25 fps
    QList<double> progress;
    const GIFExportResult result =
        m_service.exportGIF(source, gifOptions(0.5, 1, 10, 160, 0), [&](double v) { progress << v; });
    EXPECT_TRUE(QFileInfo(result.filePath).fileName().startsWith(QStringLiteral("gif-")));
    EXPECT_EQ(QFileInfo(result.filePath).absolutePath(), QDir(FileExportService::temporaryRoot()).absolutePath());
    EXPECT_EQ(result.frameCount, 10);
    EXPECT_EQ(result.dimensions, QSize(160, 120));
    EXPECT_EQ(result.fileSize, QFileInfo(result.filePath).size());
    // One report per written frame, from 0.1 to 1.0. The size is asserted because first() and
    // last() need a non-empty list.
    ASSERT_EQ(progress.size(), 10);
    EXPECT_DOUBLE_EQ(progress.first(), 0.1);
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    const auto gif = readGif(result.filePath);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->width, 160);
    EXPECT_EQ(gif->height, 120);
    // Parentheses matter: this is ten elements of value 10, while braces would make a list of two.
    EXPECT_EQ(gif->delays, QList<int>(10, 10));
    EXPECT_EQ(gif->loop, 0);

    // Play once: no loop block. Upright and within the bound.
    const GIFExportResult once = m_service.exportGIF(movie(25, 200, 100, 90), gifOptions(0, 0.4, 15, 120, 1), {});
    const auto onceGif = readGif(once.filePath);
    ASSERT_TRUE(onceGif);
    EXPECT_FALSE(onceGif->loop);
    EXPECT_EQ(onceGif->delays, (QList<int>{7, 6, 7, 7, 6, 7}));
    // The quarter turn makes 200 × 100 into 100 × 200, and the longer side is then scaled from 200
    // to 120.
    EXPECT_EQ(QSize(onceGif->width, onceGif->height), QSize(60, 120));
    QFile::remove(result.filePath);
    QFile::remove(once.filePath);
}

// Pixels with aspect 4:3 stretch 1080 coded columns to 1080 × 4 / 3 = 1440. Scaling 1440 × 1080 by
// 640 / 1440 gives 640 × 480; skipping the pixel aspect would give a square.
TEST_F(VideoToGIFServiceTest, NonSquarePixelsKeepTheShapeTheFrameExportShows)
{
    // A square-coded movie shown a third wider: the frame export gives 1440 × 1080, and the GIF
    // keeps that shape within its bound, before and after a quarter turn.
    const struct {
        double rotation;
        QSize frame, gif;
    } cases[] = {{0, {1440, 1080}, {640, 480}}, {90, {1080, 1440}, {480, 640}}};
    for (const auto& c : cases) {
        VideoTestFiles::MovieOptions options;
        options.width = 1080;
        options.height = 1080;
        options.frames = 3;
        options.sampleAspect = QSize(4, 3);
        options.rotationDegrees = c.rotation;
        const QString source = m_dir.filePath(QStringLiteral("wide-pixels-%1.mp4").arg(c.rotation));
        ASSERT_TRUE(VideoTestFiles::writeVideo(source, options));
        EXPECT_EQ(VideoFrameReader::frameAt(source, 0).size(), c.frame);
        const GIFExportResult result = m_service.exportGIF(source, gifOptions(0, 0.1, 10, 640, 0), {});
        EXPECT_EQ(result.dimensions, c.gif) << c.rotation;
        const auto gif = readGif(result.filePath);
        ASSERT_TRUE(gif);
        EXPECT_EQ(QSize(gif->width, gif->height), c.gif) << c.rotation;
        QFile::remove(result.filePath);
    }
}

TEST_F(VideoToGIFServiceTest, PastTheEndSkipsAndBadSourcesFail)
{
    const QString source = movie(10); // 0.4 s
    QList<double> progress;
    // The range may reach 0.1 s past the end: the frames there are left out.
    const GIFExportResult result =
        m_service.exportGIF(source, gifOptions(0.3, 1, 20), [&](double v) { progress << v; });
    const auto gif = readGif(result.filePath);
    ASSERT_TRUE(gif);
    // The start stays at 0.3 s and the length shrinks to the 0.2 s minimum, so four frames are
    // planned, at 0.30, 0.35, 0.40 and 0.45 s. Two lie before the nominal end of 0.4 s; the bounds
    // leave room for how the end is counted.
    EXPECT_LE(gif->delays.size(), 4);
    EXPECT_GE(gif->delays.size(), 2);
    // The result tells what the file holds.
    EXPECT_EQ(result.frameCount, gif->imageCount);
    EXPECT_DOUBLE_EQ(result.duration, std::accumulate(gif->delays.begin(), gif->delays.end(), 0) / 100.0);
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    QFile::remove(result.filePath);

    VideoTestFiles::MovieOptions soundOnly;
    soundOnly.includeVideo = false;
    soundOnly.audioSampleRate = 44100;
    const QString audio = m_dir.filePath(QStringLiteral("voice.m4a"));
    ASSERT_TRUE(VideoTestFiles::writeVideo(audio, soundOnly));
    try {
        m_service.exportGIF(audio, gifOptions(0, 1), {});
        ADD_FAILURE() << "took a sound file";
    } catch (const ProcessingError& error) {
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("voice.m4a"))) << error.what();
    }
    // The clip is readable here, so the refusal comes from 45 fps, above the limit of 30.
    EXPECT_THROW(m_service.exportGIF(source, gifOptions(0, 1, 45), {}), ProcessingError);
    // Sound in a movie container is refused for having no video, by name.
    const QString soundInMovie = m_dir.filePath(QStringLiteral("voice memo.mp4"));
    ASSERT_TRUE(VideoTestFiles::writeVideo(soundInMovie, soundOnly));
    try {
        m_service.exportGIF(soundInMovie, gifOptions(0, 1), {});
        ADD_FAILURE() << "took a sound-only movie";
    } catch (const ProcessingError& error) {
        // The error equals unreadableFile although its text is the one for missing video, so kind
        // and wording are checked separately.
        EXPECT_EQ(error, ProcessingError::unreadableFile(soundInMovie));
        EXPECT_EQ(error.errorDescription(), MediaRefusal::noVideo(soundInMovie).errorDescription());
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("voice memo.mp4")));
    }
    // Holds only because the successful export above was removed; what is checked is that the
    // refused ones left nothing.
    EXPECT_TRUE(leftovers().isEmpty());

    // Camcorder transport streams are movies too.
    VideoTestFiles::MovieOptions stream;
    stream.container = "mpegts";
    stream.frames = 10;
    const QString camcorder = m_dir.filePath(QStringLiteral("00001.MTS"));
    ASSERT_TRUE(VideoTestFiles::writeVideo(camcorder, stream));
    const GIFExportResult fromStream = m_service.exportGIF(camcorder, gifOptions(0, 0.4, 10, 160), {});
    EXPECT_EQ(readGif(fromStream.filePath)->width, 160);
    QFile::remove(fromStream.filePath);
}

TEST_F(VideoToGIFServiceTest, AOneFrameClipReportsTheFramesAndTimeItsFileHolds)
{
    // The shortest range (0.2 s) plans 3 frames at 15 fps; the one picture (0.04 s) covers 2.
    // It says how long it lasts, as the ffmpeg program writes it, so the clip has a duration.
    VideoTestFiles::MovieOptions options;
    options.frames = 1;
    options.frameDurations = true;
    const QString clip = m_dir.filePath(QStringLiteral("one-frame.mp4"));
    ASSERT_TRUE(VideoTestFiles::writeVideo(clip, options));
    const GIFExportResult result = m_service.exportGIF(clip, gifOptions(0, 1, 15, 160), {});
    const auto gif = readGif(result.filePath);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->imageCount, 2);
    EXPECT_EQ(result.frameCount, gif->imageCount);
    // Each frame keeps its own delay, the last one too: 0.13 s, not the 0.2 s planned.
    EXPECT_EQ(gif->delays, QList<int>({7, 6}));
    EXPECT_DOUBLE_EQ(result.duration, 0.13);
    QFile::remove(result.filePath);
}

TEST_F(VideoToGIFServiceTest, CancelBeforeAndDuringLeavesNoFile)
{
    const QString source = movie(50);
    CancellationToken early;
    early.cancel();
    EXPECT_THROW(m_service.exportGIF(source, gifOptions(0, 1), {}, early), OperationCancelled);
    CancellationToken during;
    EXPECT_THROW(m_service.exportGIF(
                     source, gifOptions(0, 1),
                     [&](double v) {
                         // With 15 frames planned, 4 / 15 is 0.27 and 5 / 15 is 0.33, so the
                         // cancel comes at the fifth report.
                         if (v > 0.3)
                             during.cancel();
                     },
                     during),
                 OperationCancelled);
    EXPECT_TRUE(leftovers().isEmpty());
}
