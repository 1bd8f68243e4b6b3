/*
 * Checks tone adjustment and unsharp masking on small synthetic pictures whose pixel values can be
 * worked out by hand. Two builders supply most input: a gradient with varying alpha and a hard
 * vertical edge. The tests filter these and compare single pixels of a middle row with the source,
 * and they also cover NaN settings and the grayscale format.
 */
#include "Core/Services/ImageColorControls.h"
#include "Core/Services/ImageUnsharpMask.h"

#include <QImage>

#include <gtest/gtest.h>

#include <limits>

namespace ImageFilterTestCases {

QImage colourCard()
{
    QImage image(64, 8, QImage::Format_ARGB32);
    // Alpha differs by row, from 40 to 180, so a filter that resets it is noticed; row 3, read
    // below, has 100.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 4, 255 - x * 4, 100 + x, 40 + y * 20));
    return image;
}

// Dark on the left half, light on the right, with a tint.
QImage edgeCard(QImage::Format format = QImage::Format_RGB32)
{
    QImage image(64, 8, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x < 32 ? qRgb(70, 60, 50) : qRgb(180, 170, 160));
    return image.convertToFormat(format);
}

TEST(ImageFilterTest, ColorControlsMoveEveryPixelTheRightWay)
{
    const QImage card = colourCard();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(ColorControls{}.apply(card), card);
    const ColorControls undefined{nan, nan, nan};
    EXPECT_EQ(undefined.apply(card), card) << "not a number acts as neutral";

    const QImage grey = ColorControls{0, 1, 0}.apply(card);
    const QImage brighter = ColorControls{0.1, 1, 1}.apply(card);
    const QImage stronger = ColorControls{0, 2, 1}.apply(card);
    for (int x = 0; x < card.width(); ++x) {
        const QRgb p = card.pixel(x, 3);
        const QRgb g = grey.pixel(x, 3);
        ASSERT_TRUE(qRed(g) == qGreen(g) && qGreen(g) == qBlue(g)) << x;
        ASSERT_EQ(qAlpha(g), qAlpha(p)) << x;
        // Brightness 0.1 is 25.5 levels: green 3 at x = 63 must reach at least 28, while 255 at x
        // = 0 stays at the limit.
        ASSERT_GE(qGreen(brighter.pixel(x, 3)), std::min(255, qGreen(p) + 25)) << x;
        // Contrast pushes away from mid-grey.
        const int before = qRed(p) - 128, after = qRed(stronger.pixel(x, 3)) - 128;
        // Values that clip at 0 or 255 cannot move further out, hence the second condition.
        ASSERT_TRUE(std::abs(after) >= std::abs(before) || std::abs(after) >= 127) << x;
    }

    // A grey picture stays grey and takes the tone curve.
    QImage plain(4, 4, QImage::Format_Grayscale8);
    plain.fill(100);
    const QImage toned = ColorControls{0.08, 1.75, 1}.apply(plain);
    ASSERT_EQ(toned.format(), QImage::Format_Grayscale8);
    // In levels, 100 + 20.4 is 7.1 below the pivot 127.5; times 1.75 that is 12.425 below, so
    // 115.075 rounds to 115.
    EXPECT_EQ(qGray(toned.pixel(1, 1)), int(std::lround(((100 / 255.0 + 0.08 - 0.5) * 1.75 + 0.5) * 255)));
    EXPECT_EQ(qGray(plain.pixel(1, 1)), 100) << "the caller's picture is not touched";
    const ColorControls contrast{0, 2, 1};
    EXPECT_TRUE(contrast.apply(QImage()).isNull());
}

TEST(ImageFilterTest, UnsharpMaskSteepensEdgesAndKeepsChroma)
{
    const QImage card = edgeCard();
    const QImage out = UnsharpMask{1.0, 1.0}.apply(card);
    ASSERT_EQ(out.size(), card.size());
    EXPECT_LT(qGreen(out.pixel(31, 4)), qGreen(card.pixel(31, 4)) - 5);
    EXPECT_GT(qGreen(out.pixel(32, 4)), qGreen(card.pixel(32, 4)) + 5);
    // Column 4 is far from the edge between columns 31 and 32, in a flat area with nothing to
    // steepen.
    EXPECT_EQ(out.pixel(4, 4), card.pixel(4, 4));
    for (int x = 0; x < card.width(); ++x) {
        const QRgb a = card.pixel(x, 4), b = out.pixel(x, 4);
        // Red exceeds green by 10 in both halves, and an equal shift of both channels keeps that
        // gap.
        EXPECT_EQ(qRed(b) - qGreen(b), qRed(a) - qGreen(a)) << x;
    }
    // Grey stays grey and sharpens alike.
    const QImage grey = UnsharpMask{1.0, 1.0}.apply(edgeCard(QImage::Format_Grayscale8));
    ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
    EXPECT_LT(qGray(grey.pixel(31, 4)), qGray(edgeCard(QImage::Format_Grayscale8).pixel(31, 4)) - 5);
    // No amount, or one that is not a number, sharpens nothing.
    for (double amount : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const UnsharpMask mask{1.0, amount};
        EXPECT_EQ(mask.apply(card), card) << amount;
    }
}

} // namespace ImageFilterTestCases
