/*
 * Tests the size arithmetic for cropping a video to a ratio and for fitting a picture into a box.
 * Both work on plain sizes, so tables of input and expected output cover them.
 */
#include "Platform/Media/VideoGeometry.h"

#include <gtest/gtest.h>

TEST(VideoGeometry, CropCoversTheRenderAreaAtTheRatio)
{
    // The ratio is width over height. For 1920x1080 at 16:9 the height would be 607.5 and is
    // expected as 608; the scale then follows the height, 608/1080, since 1080/1920 would leave it
    // slightly short.
    const struct {
        QSize upright;
        double ratio;
        QSize render;
        double scale;
    } cases[] = {
        {{1920, 1080}, 1.0, {1080, 1080}, 1.0},
        {{1920, 1080}, 0.5625, {1080, 1920}, 1920.0 / 1080.0},
        {{1920, 1080}, 16.0 / 9.0, {1080, 608}, 608.0 / 1080.0},
        // A portrait recording: the oriented frame decides.
        {{1080, 1920}, 1.0, {1080, 1080}, 1.0},
        {{1080, 1920}, 16.0 / 9.0, {1080, 608}, 1.0},
        // Narrower than 1080 keeps its width.
        {{640, 360}, 16.0 / 9.0, {640, 360}, 1.0},
        {{1, 1}, 1.0, {1, 1}, 1.0},
    };
    for (const auto& c : cases) {
        const auto plan = VideoGeometry::crop(c.upright, c.ratio);
        ASSERT_TRUE(plan) << c.upright.width() << "x" << c.upright.height();
        EXPECT_EQ(plan->render, c.render) << c.upright.width() << "x" << c.upright.height() << " " << c.ratio;
        EXPECT_NEAR(plan->scale, c.scale, 1e-4);
        // A scaled frame smaller than the render area would leave an uncovered strip.
        EXPECT_GE(plan->scaled.width(), plan->render.width());
        EXPECT_GE(plan->scaled.height(), plan->render.height());
    }
    EXPECT_FALSE(VideoGeometry::crop(QSize(0, 10), 1.0));
    EXPECT_FALSE(VideoGeometry::crop(QSize(10, 10), std::nan("")));
}

TEST(VideoGeometry, FitIntoTheTurnedBoxNeverEnlargedAndEven)
{
    // For 1080x1920 the 640x480 box counts as 480x640, and the scale of 1/3 gives 360x640. An
    // empty box sets no limit, and a side of 1 is raised to 2.
    const struct {
        QSize picture;
        QSize box;
        QSize fitted;
    } cases[] = {
        {{1920, 1080}, {640, 480}, {640, 360}}, {{1080, 1920}, {640, 480}, {360, 640}}, // the box turns to the picture
        {{1920, 1080}, {960, 540}, {960, 540}}, {{320, 240}, {960, 540}, {320, 240}},   // never enlarged
        {{161, 121}, {}, {160, 120}},                                                   // kept, rounded down to even
        {{1, 1}, {640, 480}, {2, 2}},           {{3841, 2161}, {}, {3840, 2160}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VideoGeometry::fitInBox(c.picture, c.box), c.fitted)
            << c.picture.width() << "x" << c.picture.height();
    EXPECT_FALSE(VideoGeometry::fitInBox(QSize(), QSize(640, 480)).isValid());
}
