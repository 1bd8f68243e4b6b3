/*
 * Checks the renderer that turns a picture or movie file into a thumbnail, by writing small files
 * with known content to a temporary folder and looking at the size and a few pixels of the result.
 * Pictures carry a marker in one corner, so its place in the thumbnail tells how the image was
 * turned; movies are judged by a plain colour or by the brightness of their corners. Movies with a
 * rotation are made by copying a plain one into a new file with another display matrix. Damaged
 * files must give no thumbnail.
 */
#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"

#include "Core/Services/ImageTestFiles.h"
#include "Support/VideoTestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstring>

namespace {

using Mode = PhotoImageContentMode;
using PhotoThumbnailRenderer::render;

constexpr qint32 kOne = 1 << 16; // 1.0 in 16.16 fixed point

// An identity-sized display matrix with the given 2 x 2 part and a translation, as movies store it.
std::array<qint32, 9> matrix(int a, int b, int c, int d)
{
    // The order is a, b, u, c, d, v, x, y, w. The u, v, w column is 2.30 fixed point, so 1 << 30
    // is 1.0 there. The translation is the same for each case; the expected results depend on the
    // 2 x 2 part alone.
    return {a * kOne, b * kOne, 0, c * kOne, d * kOne, 0, 96 * kOne, 0, 1 << 30};
}

// Copies the first stream of `source` into a new MP4 whose track carries `displayMatrix`.
bool remuxWithDisplayMatrix(const QString& source, const QString& target, const std::array<qint32, 9>& displayMatrix)
{
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, QFile::encodeName(source).constData(), nullptr, nullptr) < 0)
        return false;
    AVFormatContext* output = nullptr;
    AVPacket* packet = av_packet_alloc();
    bool ok = avformat_find_stream_info(input, nullptr) >= 0
              && avformat_alloc_output_context2(&output, nullptr, "mp4", QFile::encodeName(target).constData()) >= 0;
    AVStream* stream = ok ? avformat_new_stream(output, nullptr) : nullptr;
    ok = stream && avcodec_parameters_copy(stream->codecpar, input->streams[0]->codecpar) >= 0;
    if (ok) {
        // Zero lets the MP4 muxer pick its own tag; one copied from another container might not be
        // accepted.
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[0]->time_base;
        // The stream owns this buffer, and it must be filled before the header is written. sizeof
        // on the reference gives the array's size, 9 x 4 = 36 bytes.
        uint8_t* side = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof displayMatrix);
        ok = side != nullptr;
        if (side)
            std::memcpy(side, displayMatrix.data(), sizeof displayMatrix);
    }
    ok = ok && avio_open(&output->pb, QFile::encodeName(target).constData(), AVIO_FLAG_WRITE) >= 0
         && avformat_write_header(output, nullptr) >= 0;
    while (ok && av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == 0) {
            // Writing the header may have changed the output stream's time base, so the timestamps
            // are converted to the one now in force.
            av_packet_rescale_ts(packet, input->streams[0]->time_base, stream->time_base);
            packet->pos = -1;
            ok = av_interleaved_write_frame(output, packet) >= 0;
        }
        // A written packet has already been handed over and is blank here, so this matters for
        // packets of other streams, which would otherwise leak.
        av_packet_unref(packet);
    }
    // Reached only when the header was written; a trailer without a header is not allowed.
    ok = ok && av_write_trailer(output) == 0;
    av_packet_free(&packet);
    // The file has to be closed first, because freeing the context does not close it and loses the
    // pointer to it.
    if (output && output->pb)
        avio_closep(&output->pb);
    avformat_free_context(output);
    avformat_close_input(&input);
    return ok;
}

enum class Corner { topLeft, topRight, bottomLeft, bottomRight };

QRgb cornerPixel(const QImage& image, Corner corner)
{
    // Stays clear of the border, where scaling and compression can blend colours. In a width of
    // 128 the columns read are 6 and 121.
    const int inset = 6;
    const int x = corner == Corner::topLeft || corner == Corner::bottomLeft ? inset : image.width() - 1 - inset;
    const int y = corner == Corner::topLeft || corner == Corner::topRight ? inset : image.height() - 1 - inset;
    return image.pixel(x, y);
}

class PhotoThumbnailRendererTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_folder.filePath(name); }
    QTemporaryDir m_folder;
};

// ---------------------------------------------------------------- sizes

TEST_F(PhotoThumbnailRendererTest, FitsAndFillsLandscapeAndPortraitWithoutUpscaling)
{
    struct Case {
        QSize source;
        QSize target;
        Mode mode;
        QSize expected;
    };
    // Fill takes the larger of the two side ratios, fit the smaller, and neither goes above 1. For
    // 1600 x 1200 into 96 x 96 they are 0.06 and 0.08, giving 128 x 96 for fill and 96 x 72 for
    // fit. Into 200 x 100, fit uses 100 / 1200 and gives 133 x 100.
    const Case cases[] = {
        {{1600, 1200}, {96, 96}, Mode::aspectFill, {128, 96}},
        {{1600, 1200}, {96, 96}, Mode::aspectFit, {96, 72}},
        {{1200, 1600}, {96, 96}, Mode::aspectFill, {96, 128}},
        {{1200, 1600}, {96, 96}, Mode::aspectFit, {72, 96}},
        {{1600, 1200}, {720, 720}, Mode::aspectFill, {960, 720}},
        {{1600, 1200}, {200, 100}, Mode::aspectFit, {133, 100}},
        {{1600, 1200}, {200, 100}, Mode::aspectFill, {200, 150}},
        // A panorama is shown whole, never cropped.
        {{2000, 100}, {96, 96}, Mode::aspectFill, {1920, 96}},
        // Never larger than the picture itself.
        {{400, 300}, {512, 512}, Mode::aspectFill, {400, 300}},
        {{400, 300}, {512, 512}, Mode::aspectFit, {400, 300}},
        {{300, 400}, {720, 720}, Mode::aspectFill, {300, 400}},
    };
    for (const Case& c : cases) {
        const QString file = path(QStringLiteral("%1x%2.jpg").arg(c.source.width()).arg(c.source.height()));
        // Cases with the same source size share one file, and the 1600 x 1200 one is used again
        // after the loop.
        if (!QFile::exists(file)) {
            ASSERT_TRUE(ImageTestFiles::markedImage(c.source.width(), c.source.height()).save(file, "JPEG", 90));
        }
        const auto thumbnail = render(file, false, c.target, c.mode);
        ASSERT_TRUE(thumbnail) << file.toStdString();
        EXPECT_EQ(thumbnail->size(), c.expected)
            << c.source.width() << "x" << c.source.height() << " in " << c.target.width() << "x" << c.target.height()
            << (c.mode == Mode::aspectFill ? " fill" : " fit");
    }
    // A QSize is invalid only when a side is negative, so an answer of 0 x 0 would not pass here.
    EXPECT_FALSE(PhotoThumbnailRenderer::scaledSize({400, 300}, {0, 96}, Mode::aspectFill).isValid());
    EXPECT_FALSE(render(path(QStringLiteral("1600x1200.jpg")), false, {0, 0}, Mode::aspectFit));
}

TEST_F(PhotoThumbnailRendererTest, ReducedDecodeKeepsThePictureSmooth)
{
    // Fine stripes average to grey when scaled smoothly; a nearest-pixel scale keeps black or white.
    QImage stripes(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QString file = path(QStringLiteral("stripes.png"));
    ASSERT_TRUE(stripes.save(file));
    const auto thumbnail = render(file, false, {96, 96}, Mode::aspectFit);
    ASSERT_TRUE(thumbnail);
    // One thumbnail pixel covers about 1600 / 96 = 16.7 columns, half of them black and half
    // white, so the mean is near 128. Picking a single column would give 0 or 255, far outside the
    // tolerance of 20.
    EXPECT_NEAR(qGray(thumbnail->pixel(40, 30)), 128, 20);
}

// ---------------------------------------------------------------- orientation

TEST_F(PhotoThumbnailRendererTest, AppliesExifOrientationOnce)
{
    struct Case {
        int orientation;
        QSize expected; // 96 x 96, aspect fill, of a 1600 x 1200 stored picture
        Corner marker;  // where the stored top-left corner is shown
    };
    // Orientation 6 turns the picture clockwise, so the stored top-left corner shows at the top
    // right and the sides swap. Ignoring it would leave 128 x 96 with the marker at the top left;
    // applying it twice would give 128 x 96 with the marker at the bottom right.
    const Case cases[] = {
        {1, {128, 96}, Corner::topLeft},
        {3, {128, 96}, Corner::bottomRight},
        {6, {96, 128}, Corner::topRight},
        {8, {96, 128}, Corner::bottomLeft},
    };
    for (const Case& c : cases) {
        const QString file = path(QStringLiteral("oriented-%1.jpg").arg(c.orientation));
        ASSERT_TRUE(ImageTestFiles::writeOrientedJpeg(file, ImageTestFiles::markedImage(1600, 1200), c.orientation));
        const auto thumbnail = render(file, false, {96, 96}, Mode::aspectFill);
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->size(), c.expected) << "orientation " << c.orientation;
        for (Corner corner : {Corner::topLeft, Corner::topRight, Corner::bottomLeft, Corner::bottomRight}) {
            const QRgb pixel = cornerPixel(*thumbnail, corner);
            if (corner == c.marker)
                EXPECT_TRUE(ImageTestFiles::isMarker(pixel)) << "orientation " << c.orientation;
            else
                EXPECT_TRUE(ImageTestFiles::isFill(pixel)) << "orientation " << c.orientation;
        }
    }
}

TEST_F(PhotoThumbnailRendererTest, ReadsHeicUpright)
{
    if (!ImageTestFiles::canEncodeHeic())
        GTEST_SKIP() << "no HEVC encoder for libheif here";
    const QString file = path(QStringLiteral("turned.heic"));
    ASSERT_TRUE(ImageTestFiles::writeHeic(file, ImageTestFiles::markedImage(640, 480), heif_orientation_rotate_90_cw));
    const auto thumbnail = render(file, false, {96, 96}, Mode::aspectFill);
    ASSERT_TRUE(thumbnail);
    // Turned clockwise, 640 x 480 becomes 480 x 640, and the scale of 96 / 480 = 0.2 gives 96 x
    // 128. A second turn would swap the sides back.
    EXPECT_EQ(thumbnail->size(), QSize(96, 128));
    EXPECT_TRUE(ImageTestFiles::isMarker(cornerPixel(*thumbnail, Corner::topRight)));
    EXPECT_TRUE(ImageTestFiles::isFill(cornerPixel(*thumbnail, Corner::topLeft)));
}

// ---------------------------------------------------------------- movies

TEST_F(PhotoThumbnailRendererTest, TakesAMoviesFrameAtItsSizeAndColour)
{
    const QColor colour(200, 60, 40);
    for (const char* container : {"mp4", "mov"}) {
        const QString file = path(QStringLiteral("solid.") + QLatin1String(container));
        VideoTestFiles::MovieOptions movieOptions;
        movieOptions.width = 320;
        movieOptions.height = 240;
        movieOptions.container = container;
        movieOptions.fill = colour;
        ASSERT_TRUE(VideoTestFiles::writeVideo(file, movieOptions));

        const auto small = render(file, true, {96, 96}, Mode::aspectFill);
        ASSERT_TRUE(small) << container;
        EXPECT_EQ(small->size(), QSize(128, 96));
        const QColor centre = small->pixelColor(64, 48);
        EXPECT_NEAR(centre.red(), colour.red(), 12) << container;
        EXPECT_NEAR(centre.green(), colour.green(), 12) << container;
        EXPECT_NEAR(centre.blue(), colour.blue(), 12) << container;

        const auto large = render(file, true, {720, 720}, Mode::aspectFit);
        ASSERT_TRUE(large);
        EXPECT_EQ(large->size(), QSize(320, 240));
    }
}

TEST_F(PhotoThumbnailRendererTest, TurnsAMovieAsItsDisplayMatrixSays)
{
    // The test movie's first frame darkens towards its stored top-left corner and brightens
    // towards the bottom-right; the top-right corner is brighter than the bottom-left.
    VideoTestFiles::MovieOptions movieOptions;
    movieOptions.width = 128;
    movieOptions.height = 96;
    movieOptions.frames = 5;
    const QString plain = path(QStringLiteral("plain.mp4"));
    ASSERT_TRUE(VideoTestFiles::writeVideo(plain, movieOptions));

    struct Case {
        const char* name;
        std::array<qint32, 9> displayMatrix;
        QSize expected;
        Corner storedTopLeft;
        Corner storedTopRight;
    };
    // With matrix(0, 1, -1, 0) a point (x, y) goes to (-y, x), a clockwise turn: the stored
    // top-left corner shows at the top right and the stored top-right corner at the bottom right.
    // The last two cases mirror the picture, which the size alone would not reveal.
    const Case cases[] = {
        {"identity", matrix(1, 0, 0, 1), {128, 96}, Corner::topLeft, Corner::topRight},
        {"clockwise", matrix(0, 1, -1, 0), {96, 128}, Corner::topRight, Corner::bottomRight},
        {"half turn", matrix(-1, 0, 0, -1), {128, 96}, Corner::bottomRight, Corner::bottomLeft},
        {"anticlockwise", matrix(0, -1, 1, 0), {96, 128}, Corner::bottomLeft, Corner::topLeft},
        {"mirrored", matrix(-1, 0, 0, 1), {128, 96}, Corner::topRight, Corner::topLeft},
        {"transposed", matrix(0, 1, 1, 0), {96, 128}, Corner::topLeft, Corner::bottomLeft},
    };
    for (const Case& c : cases) {
        const QString file = path(QStringLiteral("turned-%1.mp4").arg(QLatin1String(c.name)));
        ASSERT_TRUE(remuxWithDisplayMatrix(plain, file, c.displayMatrix)) << c.name;
        const auto thumbnail = render(file, true, {720, 720}, Mode::aspectFill);
        ASSERT_TRUE(thumbnail) << c.name;
        ASSERT_EQ(thumbnail->size(), c.expected) << c.name;

        // Ranking the corners by brightness avoids relying on exact values after compression. From
        // dark to bright they are the stored top-left, bottom-left, top-right and bottom-right, so
        // index 0 and index 2 are the two corners looked up below. Together they settle both turn
        // and mirroring.
        QList<QPair<int, Corner>> corners;
        for (Corner corner : {Corner::topLeft, Corner::topRight, Corner::bottomLeft, Corner::bottomRight})
            corners.append({qGray(cornerPixel(*thumbnail, corner)), corner});
        std::sort(corners.begin(), corners.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        EXPECT_EQ(corners[0].second, c.storedTopLeft) << c.name;
        EXPECT_EQ(corners[2].second, c.storedTopRight) << c.name;
    }
}

// ---------------------------------------------------------------- broken files

TEST_F(PhotoThumbnailRendererTest, BrokenFilesGiveNothing)
{
    const QString jpeg = path(QStringLiteral("whole.jpg"));
    ASSERT_TRUE(ImageTestFiles::markedImage(800, 600).save(jpeg, "JPEG", 90));
    QFile whole(jpeg);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray jpegBytes = whole.readAll();
    // The whole file must render, so that the failures below can be put down to the damage.
    ASSERT_TRUE(render(jpeg, false, {96, 96}, Mode::aspectFill));

    VideoTestFiles::MovieOptions movieOptions;
    movieOptions.container = "mov";
    const QString movie = path(QStringLiteral("whole.mov"));
    ASSERT_TRUE(VideoTestFiles::writeVideo(movie, movieOptions));
    QFile movieFile(movie);
    ASSERT_TRUE(movieFile.open(QIODevice::ReadOnly));
    const QByteArray movieBytes = movieFile.readAll();

    struct Case {
        const char* name;
        QByteArray bytes;
        bool isVideo;
    };
    // A file cut in half may still have a readable header, but a partial picture does not count.
    // The HEIC literal is split after \x18 because the f of ftyp would be read as another hex
    // digit, and its length of 24 is given because the text contains zero bytes.
    const Case cases[] = {
        {"truncated.jpg", jpegBytes.left(jpegBytes.size() / 2), false},
        {"header-only.jpg", jpegBytes.left(300), false},
        {"garbage.heic",
         QByteArray("\0\0\0\x18"
                    "ftypheic\0\0\0\0mif1heic",
                    24)
             + QByteArray(4000, '\x5a'),
         false},
        {"text.png", QByteArray("not a picture at all"), false},
        {"empty.jpg", QByteArray(), false},
        {"truncated.mov", movieBytes.left(movieBytes.size() / 2), true},
        {"garbage.mov", QByteArray(5000, '\x11'), true},
    };
    for (const Case& c : cases) {
        const QString file = path(QLatin1String(c.name));
        ASSERT_TRUE(ImageTestFiles::writeText(file, c.bytes));
        EXPECT_FALSE(render(file, c.isVideo, {96, 96}, Mode::aspectFill)) << c.name;
    }
    EXPECT_FALSE(render(path(QStringLiteral("missing.jpg")), false, {96, 96}, Mode::aspectFill));
}

} // namespace
