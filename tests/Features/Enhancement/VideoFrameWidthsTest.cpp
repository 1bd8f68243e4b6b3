// Movie pictures of every common width, through each road that turns a decoded frame into an
// image: a frame at a time, a library thumbnail at and above the movie's size, a GIF, and the
// still of a movie-only Live Photo. Widths of 8 modulo 16 (168, 360, 1080) are the ones the
// converter's vector code writes past the end of a plain row for; run by scripts/sanitize.sh
// as well, where an overrun fails the test.

#include "Features/Enhancement/LivePhotoService.h"
#include "Features/Enhancement/VideoMediaExportService.h"
#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"
#include "Support/FakePhotoLibrary.h"
#include "Support/GifTestFiles.h"
#include "Support/VideoTestFiles.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QColor kMovieColour(200, 60, 40);

class VideoFrameWidthsTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("out")));
        VideoTestFiles::MovieOptions options;
        options.width = width();
        // Portrait like a phone's movie; the height only needs to be even.
        options.height = (width() * 16 / 9) & ~1;
        options.frames = 5;
        options.container = "mov";
        options.fill = kMovieColour;
        ASSERT_TRUE(VideoTestFiles::writeVideo(movie(), options));
    }

    int width() const { return GetParam(); }
    int height() const { return (width() * 16 / 9) & ~1; }
    QString movie() const { return m_dir.filePath(QStringLiteral("clip.mov")); }
    FileExportService exporter() const { return FileExportService(m_dir.filePath(QStringLiteral("out"))); }

    static void expectMovieColour(const QImage& image)
    {
        ASSERT_FALSE(image.isNull());
        for (const QPoint at : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1),
                                QPoint(image.width() / 2, image.height() / 2)}) {
            const QColor c = image.pixelColor(at);
            EXPECT_NEAR(c.red(), kMovieColour.red(), 16) << at.x() << "," << at.y();
            EXPECT_NEAR(c.green(), kMovieColour.green(), 16) << at.x() << "," << at.y();
            EXPECT_NEAR(c.blue(), kMovieColour.blue(), 16) << at.x() << "," << at.y();
        }
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_P(VideoFrameWidthsTest, FrameExportIsTheWholePictureAtItsSize)
{
    VideoMediaExportService service(exporter());
    const QString still = service.exportFrame(movie(), {0.0});
    const QImage image(still);
    EXPECT_EQ(image.size(), QSize(width(), height()));
    expectMovieColour(image);
}

TEST_P(VideoFrameWidthsTest, ThumbnailsAtAndAboveTheMoviesSizeAreTheWholePicture)
{
    for (const QSize target : {QSize(width(), height()), QSize(width() + 40, height() + 40), QSize(2400, 2400)}) {
        SCOPED_TRACE(testing::Message() << target.width() << "x" << target.height());
        const auto thumbnail = PhotoThumbnailRenderer::render(movie(), true, target, PhotoImageContentMode::aspectFit);
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->size(), QSize(width(), height()));
        expectMovieColour(*thumbnail);
    }
    const auto smaller =
        PhotoThumbnailRenderer::render(movie(), true, {width() / 2, width() / 2}, PhotoImageContentMode::aspectFill);
    ASSERT_TRUE(smaller);
    expectMovieColour(*smaller);
}

TEST_P(VideoFrameWidthsTest, GifOfTheMovieHasItsFramesAtTheLargestSize)
{
    VideoMediaExportService service(exporter());
    const QString gif = service.exportGIF(movie(), {0, 0.1, 10, 1080, 0});
    const auto facts = GifTestFiles::readGif(gif);
    ASSERT_TRUE(facts);
    EXPECT_GE(facts->imageCount, 1);
    EXPECT_EQ(qMax(facts->width, facts->height), qMin(1080, height()));
    QImageReader reader(gif);
    expectMovieColour(reader.read());
}

TEST_P(VideoFrameWidthsTest, MovieOnlyLivePhotoGetsItsFirstFrameAsStill)
{
    const LivePhotoService service(std::make_shared<FakePhotoLibrary>());
    const auto components = service.extractComponents(movie(), exporter());
    ASSERT_TRUE(components);
    const QImage still(components->stillPath);
    EXPECT_EQ(still.size(), QSize(width(), height()));
    expectMovieColour(still);
}

INSTANTIATE_TEST_SUITE_P(CommonWidths, VideoFrameWidthsTest, ::testing::Values(160, 168, 360, 1080, 1088),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });
