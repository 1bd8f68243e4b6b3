/*
 * Tests how movie files are opened and what is read from them, using movies written into temporary
 * folders. The first two tests pin down that the extension picks the demuxer and that a file which
 * does not fit it is refused with an error. The probe test then writes movies with a known size,
 * pixel shape, turn and sound, and compares them with what comes back.
 */
#include "Platform/Media/MediaFile.h"
#include "Platform/Media/MediaProbe.h"

#include "Support/VideoTestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// A failed assertion returns from this helper alone: the failure is recorded, but the calling test
// goes on. The text is on disk once the helper returns, because the QFile closes itself there.
void writeMediaFileText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(MediaFile, RefusesWhatIsNoMovieOfItsName)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(VideoTestFiles::writeVideo(movie, {}));
    // A playlist and a concat list that would make other demuxers read the movie (or the net).
    writeMediaFileText(dir.filePath(QStringLiteral("playlist.mov")),
                       "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nclip.mp4\n#EXT-X-ENDLIST\n");
    writeMediaFileText(dir.filePath(QStringLiteral("list.mp4")), "ffconcat version 1.0\nfile 'clip.mp4'\n");
    writeMediaFileText(dir.filePath(QStringLiteral("words.mov")), "only words\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.mov")));
    // The same bytes as the good movie, so a refusal can come from the extension alone.
    QFile::copy(movie, dir.filePath(QStringLiteral("clip.mkvx")));
    // Truncated before its index: no moov box.
    QFile source(movie);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    writeMediaFileText(dir.filePath(QStringLiteral("truncated.mp4")), source.read(source.size() / 3));

    for (const char* name :
         {"playlist.mov", "list.mp4", "words.mov", "folder.mov", "clip.mkvx", "truncated.mp4", "missing.mp4"}) {
        // Starts at zero, so a negative value afterwards shows that open() stored an error code.
        int error = 0;
        EXPECT_FALSE(MediaFile::open(dir.filePath(QString::fromLatin1(name)), &error)) << name;
        EXPECT_LT(error, 0) << name;
        EXPECT_FALSE(MediaProbe::read(dir.filePath(QString::fromLatin1(name)))) << name;
    }
    // The good movie opens from the same folder, so the refusals above are not caused by the
    // place.
    EXPECT_TRUE(MediaFile::open(movie));
}

TEST(MediaFile, ExtensionsPickTheirDemuxer)
{
    // A null demuxer marks an extension that must be refused, the empty one included. "MOV" checks
    // that upper case is accepted.
    const struct {
        const char* extension;
        const char* demuxer;
    } cases[] = {{"MOV", "mov"}, {"m4v", "mov"},    {"m4a", "mov"},   {"webm", "matroska"}, {"wav", "wav"},
                 {"mp3", "mp3"}, {"m3u8", nullptr}, {"txt", nullptr}, {"", nullptr}};
    for (const auto& c : cases) {
        const char* found = MediaFile::demuxerName(QString::fromLatin1(c.extension));
        if (c.demuxer)
            EXPECT_STREQ(found, c.demuxer) << c.extension;
        else
            EXPECT_EQ(found, nullptr) << c.extension;
    }
}

TEST(MediaProbe, ReadsStreamsSizeTurnAndDuration)
{
    QTemporaryDir dir;
    VideoTestFiles::MovieOptions turned;
    turned.width = 64;
    turned.height = 32;
    // A quarter turn swaps the sides: 64x32 as stored becomes 32x64 upright.
    turned.rotationDegrees = -90;
    turned.audioSampleRate = 44100;
    const QString movie = dir.filePath(QStringLiteral("turned.mov"));
    ASSERT_TRUE(VideoTestFiles::writeVideo(movie, turned));
    const auto probe = MediaProbe::read(movie);
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->hasVideo());
    EXPECT_TRUE(probe->hasAudio());
    EXPECT_EQ(probe->storedSize, QSize(64, 32));
    EXPECT_EQ(probe->uprightSize, QSize(32, 64));
    EXPECT_NEAR(probe->durationSeconds, 1.0, 0.1);

    // Non-square pixels: the upright size is the shown one, widened (or narrowed) before the turn.
    const struct {
        // The pixel aspect scales the stored width: 1080 * 4/3 = 1440, 720 * 16/15 = 768 and 1440
        // * 3/4 = 1080. With a turn of 90 the sides swap afterwards, so 1440x1080 is expected as
        // 1080x1440.
        QSize stored, aspect;
        double rotation;
        QSize upright;
    } shapes[] = {
        {{1080, 1080}, {4, 3}, 0, {1440, 1080}}, {{1080, 1080}, {4, 3}, 90, {1080, 1440}},
        {{720, 576}, {16, 15}, 0, {768, 576}},   {{1440, 1080}, {3, 4}, 0, {1080, 1080}},
        {{64, 48}, {1, 1}, 0, {64, 48}},
    };
    for (const auto& shape : shapes) {
        VideoTestFiles::MovieOptions options;
        options.width = shape.stored.width();
        options.height = shape.stored.height();
        // Two frames are enough, as just the sizes are compared.
        options.frames = 2;
        options.sampleAspect = shape.aspect;
        options.rotationDegrees = shape.rotation;
        // Stored width, aspect width and turn together give each shape a file name of its own.
        const QString path = dir.filePath(QStringLiteral("aspect-%1x%2-%3.mp4")
                                              .arg(shape.stored.width())
                                              .arg(shape.aspect.width())
                                              .arg(shape.rotation));
        ASSERT_TRUE(VideoTestFiles::writeVideo(path, options));
        const auto shaped = MediaProbe::read(path);
        ASSERT_TRUE(shaped);
        EXPECT_EQ(shaped->storedSize, shape.stored);
        EXPECT_EQ(shaped->uprightSize, shape.upright) << path.toStdString();
    }

    VideoTestFiles::MovieOptions soundOnly;
    // With no video stream the length has to come from the sound.
    soundOnly.includeVideo = false;
    soundOnly.audioSampleRate = 48000;
    soundOnly.audioSeconds = 2;
    const QString m4a = dir.filePath(QStringLiteral("voice.m4a"));
    ASSERT_TRUE(VideoTestFiles::writeVideo(m4a, soundOnly));
    const auto sound = MediaProbe::read(m4a);
    ASSERT_TRUE(sound);
    EXPECT_FALSE(sound->hasVideo());
    EXPECT_TRUE(sound->hasAudio());
    EXPECT_NEAR(sound->durationSeconds, 2.0, 0.1);
}
