/*
 * Checks the conversion of an image into a gray raster of a requested size, with one byte per
 * pixel and rows stored from the top. The sources are small drawn images whose gray levels can be
 * worked out by hand, so most checks compare exact bytes.
 */
#include "Core/Services/PhotoGrayRaster.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Black where `dark` says so, white elsewhere.
template <typename Dark>
QImage twoTone(int width, int height, Dark dark)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, dark(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return image;
}

TEST(PhotoGrayRasterTest, TheWholeImageIsStretchedNotCropped)
{
    // A dark left quarter would vanish from a centred square crop; stretched, it fills the
    // raster's left quarter. The same holds for a dark bottom quarter of a tall image.
    const auto wide = PhotoGrayRaster::render(twoTone(256, 64, [](int x, int) { return x < 64; }), 64, 64);
    // The dark part starts at row 300 of 400, which lands on raster row 64 * 300 / 400 = 48.
    const auto tall = PhotoGrayRaster::render(twoTone(40, 400, [](int, int y) { return y >= 300; }), 64, 64);
    ASSERT_TRUE(wide && tall);
    EXPECT_EQ(wide->pixels.size(), 64 * 64);
    for (int i = 0; i < 64; ++i) {
        // The wide image's edge falls at column 64 * 64 / 256 = 16. Columns 13 and 18 lie close to
        // it on either side, yet far enough away to miss pixels blended by the scaling.
        EXPECT_EQ(wide->at(2, i), 0) << i;
        EXPECT_EQ(wide->at(13, i), 0) << i;
        EXPECT_EQ(wide->at(18, i), 255) << i;
        EXPECT_EQ(wide->at(63, i), 255) << i;
        EXPECT_EQ(tall->at(i, 0), 255) << i;
        EXPECT_EQ(tall->at(i, 45), 255) << i;
        EXPECT_EQ(tall->at(i, 50), 0) << i;
        EXPECT_EQ(tall->at(i, 63), 0) << i;
    }
}

TEST(PhotoGrayRasterTest, RowsComeTopFirstAndAnImageOfTheRasterSizeIsKeptAsIs)
{
    QImage image(3, 2, QImage::Format_RGB32);
    const int levels[] = {0, 10, 20, 200, 210, 255};
    // Fills row by row: i = 4 goes to column 1 of row 1 with level 210, the fifth byte (d2)
    // expected below. Equal red, green and blue keep the result independent of how the channels
    // are weighted.
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, qRgb(levels[i], levels[i], levels[i]));
    const auto raster = PhotoGrayRaster::render(image, 3, 2);
    ASSERT_TRUE(raster);
    EXPECT_EQ(raster->pixels, QByteArray::fromHex("000a14c8d2ff"));
    EXPECT_EQ(raster->width, 3);
    EXPECT_EQ(raster->height, 2);
}

TEST(PhotoGrayRasterTest, TransparencyCountsAsBlack)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    // The hidden colour is white, so a renderer that ignored alpha would give 255 here instead of
    // 0.
    image.fill(qRgba(255, 255, 255, 0));
    const auto clear = PhotoGrayRaster::render(image, 8, 8);
    image.fill(qRgba(255, 255, 255, 128));
    const auto half = PhotoGrayRaster::render(image, 8, 8);
    ASSERT_TRUE(clear && half);
    EXPECT_EQ(clear->pixels, QByteArray(64, '\0'));
    // White at alpha 128 over black gives 255 * 128 / 255 = 128, with one level allowed for
    // rounding. The cast matters where char is signed, as 128 would read as -128.
    for (char byte : half->pixels)
        EXPECT_NEAR(quint8(byte), 128, 1);
}

TEST(PhotoGrayRasterTest, NothingToRenderGivesNoRaster)
{
    // A valid image, so the zero and negative sizes below are the sole reason for those refusals.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::gray);
    EXPECT_FALSE(PhotoGrayRaster::render(QImage(), 64, 64));
    EXPECT_FALSE(PhotoGrayRaster::render(image, 0, 64));
    EXPECT_FALSE(PhotoGrayRaster::render(image, 64, -1));
}

} // namespace
