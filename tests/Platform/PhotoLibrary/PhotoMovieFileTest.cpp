#include "Platform/PhotoLibrary/PhotoMovieFile.h"

#include "Platform/PhotoLibrary/PhotoFileMetadata.h"
#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"
#include "Support/VideoTestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The movie's pixel width as FFmpeg's own probing reads it, any demuxer allowed: proof that a
// fixture is a real movie.
int probedWidth(const QString& path)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return 0;
    int width = 0;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        width = stream >= 0 ? format->streams[stream]->codecpar->width : 0;
    }
    avformat_close_input(&format);
    return width;
}

// A playlist given a movie's name must not lead the library's readers to the movie it lists:
// no thumbnail and no size come from it. FFmpeg's HLS reader follows any path or file URL (here
// to a folder outside the library); its concat reader, by default, files below its own folder.
TEST(PhotoMovieFileTest, PlaylistsNamedAsMoviesLeadNowhere)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString outside = root.filePath(QStringLiteral("outside"));
    const QString library = root.filePath(QStringLiteral("library"));
    ASSERT_TRUE(QDir().mkpath(outside) && QDir().mkpath(library + QStringLiteral("/clips")));

    VideoTestFiles::MovieOptions movieOptions;
    movieOptions.width = 320;
    movieOptions.height = 240;
    movieOptions.fill = QColor(200, 60, 40);
    const QString clip = library + QStringLiteral("/clips/clip.mp4");
    ASSERT_TRUE(VideoTestFiles::writeVideo(clip, movieOptions));
    movieOptions.container = "mpegts";
    const QString elsewhere = outside + QStringLiteral("/elsewhere.ts");
    ASSERT_TRUE(VideoTestFiles::writeVideo(elsewhere, movieOptions));
    ASSERT_EQ(probedWidth(clip), 320);
    ASSERT_EQ(probedWidth(elsewhere), 320);

    const QByteArray ts = QFile::encodeName(elsewhere);
    const struct {
        const char* name;
        QByteArray text;
    } playlists[] = {
        {"hls.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + ts + "\n#EXT-X-ENDLIST\n"},
        {"hls-url.mov", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nfile://" + ts + "\n#EXT-X-ENDLIST\n"},
        {"concat.m4v", "ffconcat version 1.0\nfile 'clips/clip.mp4'\n"},
    };
    for (const auto& playlist : playlists) {
        const QString path = library + u'/' + QLatin1String(playlist.name);
        ASSERT_TRUE(writeText(path, playlist.text)) << playlist.name;
        ASSERT_GT(probedWidth(path), 0) << playlist.name << ": FFmpeg left to itself follows the playlist";

        EXPECT_FALSE(PhotoMovieFile::open(path)) << playlist.name;
        EXPECT_FALSE(PhotoThumbnailRenderer::render(path, true, {96, 96}, PhotoImageContentMode::aspectFill))
            << playlist.name;
        const PhotoFileMetadata facts = PhotoFileMetadata::read(path);
        EXPECT_EQ(facts.pixelWidth, 0) << playlist.name;
        EXPECT_FALSE(facts.durationSeconds) << playlist.name;
    }

    // The library's own movies still open.
    int error = -1;
    EXPECT_TRUE(PhotoMovieFile::open(clip, &error));
    EXPECT_EQ(error, 0);
}

} // namespace
