/*
 * Checks the mosaic in its three stages: choosing a grid size from an area and a block size,
 * averaging picture pixels into one grid pixel per block, and painting that grid back as flat
 * rectangles. Each stage is tested alone with hand-made input, so the drawing test builds its own
 * two-pixel grid.
 */
#include "Core/Services/ImageMosaic.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

TEST(ImageMosaicTest, GridCountsWholeBlocksAndAtLeastOne)
{
    // Partial blocks are dropped, not rounded up: 200 / 16 = 12.5 gives 12. In the third case 400
    // / 66.7 is just under 6 and gives 5, while 66.6 / 66.7 would give 0 and is raised to 1.
    const struct {
        QSizeF area;
        double block;
        QSize expected;
    } cases[] = {
        {{200, 100}, 16, {12, 6}},
        {{15, 15}, 16, {1, 1}}, // smaller than a block: one flat colour
        {{400, 66.6}, 66.7, {5, 1}},
        {{0, 0}, 16, {1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageMosaic::gridSize(c.area, c.block), c.expected) << c.area.width() << "x" << c.area.height();
}

TEST(ImageMosaicTest, EachBlockIsTheMeanOfItsOwnPixels)
{
    // Four quadrants of different colours: a 2 × 2 grid gives them back, a 1 × 1 grid their mean.
    QImage picture(40, 40, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 20, 20, QColor(200, 0, 0));
    painter.fillRect(20, 0, 20, 20, QColor(0, 200, 0));
    painter.fillRect(0, 20, 20, 20, QColor(0, 0, 200));
    painter.fillRect(20, 20, 20, 20, QColor(100, 100, 100));
    painter.end();
    const QImage two = ImageMosaic::grid(picture, QRectF(0, 0, 40, 40), QSize(2, 2));
    ASSERT_EQ(two.size(), QSize(2, 2));
    EXPECT_EQ(QColor(two.pixel(1, 0)), QColor(0, 200, 0));
    EXPECT_EQ(QColor(two.pixel(0, 1)), QColor(0, 0, 200));
    const QImage one = ImageMosaic::grid(picture, QRectF(0, 0, 40, 40), QSize(1, 1));
    // Each channel averages to 75, as in red: (200 + 0 + 0 + 100) / 4.
    EXPECT_EQ(QColor(one.pixel(0, 0)), QColor(75, 75, 75));
    // Only the part on the picture counts; nothing on it gives nothing.
    EXPECT_EQ(QColor(ImageMosaic::grid(picture, QRectF(-20, -20, 40, 40), QSize(1, 1)).pixel(0, 0)), QColor(200, 0, 0));
    EXPECT_TRUE(ImageMosaic::grid(picture, QRectF(50, 50, 10, 10), QSize(1, 1)).isNull());
}

TEST(ImageMosaicTest, DrawsFlatBlocksInsideTheAreaOnly)
{
    QImage grid(2, 1, QImage::Format_RGB32);
    grid.setPixel(0, 0, qRgb(255, 0, 0));
    grid.setPixel(1, 0, qRgb(0, 0, 255));
    QImage target(100, 40, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    // The smooth hint is set on purpose, since scaling under it could blend the two colours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    ImageMosaic::draw(painter, grid, QRectF(10, 10, 80, 20));
    painter.end();
    // The area spans x 10 to 90, so the blocks meet at 50, two pixels from either sample.
    EXPECT_EQ(target.pixel(48, 20), qRgb(255, 0, 0)); // no blend at the block edge
    EXPECT_EQ(target.pixel(52, 20), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(5, 20), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(50, 35), qRgb(255, 255, 255));
}
