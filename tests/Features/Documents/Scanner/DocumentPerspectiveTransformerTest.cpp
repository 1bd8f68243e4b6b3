/*
 * Checks straightening, filters and quarter turns on small pictures drawn in memory, mostly by
 * sampling pixels whose colour is known beforehand. Coloured corner blocks reveal which corner of
 * the picture ended up where, and a brightness ramp reveals how a filter changes contrast and
 * tint. Straightening returns an optional that is empty for unusable outlines, so tests assert a
 * value before reading it, while filters and turns hand back an image directly. Unusual formats,
 * pixel ratios and extreme shapes run through all three operations.
 */
#include "Features/Documents/Scanner/DocumentPerspectiveTransformer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace DocumentPerspectiveTransformerTestCases {

namespace Transformer = DocumentPerspectiveTransformer;

// Any two of these differ by far more than the tolerance of near() in at least one channel, so a
// swapped corner can't pass for the right one.
const QRgb red = qRgb(220, 30, 30), green = qRgb(30, 200, 40), blue = qRgb(30, 40, 220), yellow = qRgb(240, 220, 20);

// A grey picture with a coloured block in each corner: red upper left, green upper right, blue
// lower right, yellow lower left.
QImage cornerMarkers(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    // Painted in RGB32 and converted only at the end, because QPainter can't draw on some of the
    // requested formats, such as Indexed8.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    QPainter painter(&image);
    const int w = width / 4, h = height / 4;
    painter.fillRect(0, 0, w, h, QColor(red));
    painter.fillRect(width - w, 0, w, h, QColor(green));
    painter.fillRect(width - w, height - h, w, h, QColor(blue));
    painter.fillRect(0, height - h, w, h, QColor(yellow));
    // The painter has to release the image before its pixels are converted.
    painter.end();
    return image.convertToFormat(format);
}

// Compares channel by channel and ignores alpha. The default tolerance leaves room for smoothing
// when a picture is resampled.
bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Corners go clockwise from the one that shall become the upper left of the result. The names
// refer to the document, not to where the points lie in the picture.
DocumentQuad quad(QPointF tl, QPointF tr, QPointF br, QPointF bl)
{
    return {tl, tr, br, bl};
}

// Judges the storage format, not the pixels: a colour image that happens to contain only greys
// does not count.
bool isGrey(const QImage& image)
{
    return image.format() == QImage::Format_Grayscale8;
}

TEST(DocumentPerspectiveTransformerTest, TheFullQuadGivesThePictureUpright)
{
    const QImage picture = cornerMarkers(64, 48);
    const std::optional<QImage> straight = Transformer::transform(picture, DocumentQuad::fullImage());
    ASSERT_TRUE(straight.has_value());
    EXPECT_EQ(straight->size(), QSize(64, 48));
    EXPECT_EQ(straight->devicePixelRatio(), 1.0);
    // Every pixel must match, so an outline that covers the whole picture may not blur or shift
    // it. The conversion only evens out a possible difference in format.
    EXPECT_EQ(straight->convertToFormat(QImage::Format_RGB32), picture);
}

TEST(DocumentPerspectiveTransformerTest, OutputSizeAndOrientationFollowTheQuad)
{
    const QImage picture = cornerMarkers(400, 300);
    // The middle half: half the size, grey throughout.
    const std::optional<QImage> middle =
        Transformer::transform(picture, quad({0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}));
    ASSERT_TRUE(middle.has_value());
    EXPECT_EQ(middle->size(), QSize(200, 150));
    // The blocks end at x = 100 and y = 75 and begin again at 300 and 225, so the cut-out from 100
    // to 300 and 75 to 225 contains none of them.
    EXPECT_TRUE(near(middle->pixel(100, 75), qRgb(128, 128, 128)));
    // A document lying on its side, its top edge along the picture's right edge: it comes out
    // upright, with the corner named topLeft at the upper left.
    const std::optional<QImage> turned = Transformer::transform(picture, quad({1, 0}, {1, 1}, {0, 1}, {0, 0}));
    ASSERT_TRUE(turned.has_value());
    // The document's top edge runs down the picture's right side and is 300 long, which becomes
    // the width; its sides are 400 long and become the height.
    EXPECT_EQ(turned->size(), QSize(300, 400));
    // Clockwise from the upper left the result shows green, blue, yellow, red: the picture's
    // corners starting at its upper right. The samples lie 5 pixels inside the edges, well within
    // the blocks.
    EXPECT_TRUE(near(turned->pixel(5, 5), green));
    EXPECT_TRUE(near(turned->pixel(294, 5), blue));
    EXPECT_TRUE(near(turned->pixel(294, 394), yellow));
    EXPECT_TRUE(near(turned->pixel(5, 394), red));
    // A trapezoid: the longer of the opposite edges sets each side.
    const std::optional<QImage> trapezoid =
        Transformer::transform(picture, quad({0.25, 0.1}, {0.75, 0.1}, {1, 0.9}, {0, 0.9}));
    ASSERT_TRUE(trapezoid.has_value());
    EXPECT_EQ(trapezoid->width(), 400);
    // The top edge is 200 pixels and the bottom 400, so the width is 400. Each slanted side covers
    // 100 across and 0.8 * 300 = 240 down, which makes 260.
    EXPECT_EQ(trapezoid->height(), int(std::lround(std::hypot(100.0, 240.0))));
}

TEST(DocumentPerspectiveTransformerTest, BadQuadsGiveNoneOrABoundedImage)
{
    const QImage picture = cornerMarkers(80, 60);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // None of these has a usable output size. The collapsed ones have at least one side of length
    // 0, and the last would need 160,000,000 by 120,000,000 pixels, so it must be refused before
    // an image is allocated.
    const struct {
        const char* name;
        DocumentQuad quad;
    } none[] = {
        {"not a number", quad({0, 0}, {1, nan}, {1, 1}, {0, 1})},
        {"infinite", quad({0, 0}, {inf, 0}, {1, 1}, {0, 1})},
        {"collapsed to a point", quad({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5})},
        {"collapsed to a line", quad({0.1, 0.5}, {0.9, 0.5}, {0.9, 0.5}, {0.1, 0.5})},
        {"far outside: above the pixel cap", quad({-1e6, -1e6}, {1e6, -1e6}, {1e6, 1e6}, {-1e6, 1e6})},
    };
    for (const auto& c : none)
        EXPECT_FALSE(Transformer::transform(picture, c.quad).has_value()) << c.name;
    EXPECT_FALSE(Transformer::transform(QImage(), DocumentQuad::fullImage()).has_value());

    // A bow tie is used as given: an image no larger than its edges say.
    const std::optional<QImage> bowTie = Transformer::transform(picture, quad({0, 0}, {1, 1}, {1, 0}, {0, 1}));
    // Both no result and an image are accepted, as long as the size stays bounded. In an 80 by 60
    // picture the two crossing edges are diagonals of length 100, and the other two edges are 60
    // long.
    if (bowTie) {
        EXPECT_LE(bowTie->width(), 100);
        EXPECT_LE(bowTie->height(), 100);
    }
    // Corners outside the picture: the outside comes out white, or transparent with alpha.
    const DocumentQuad spilling = quad({-0.5, -0.5}, {1.5, -0.5}, {1.5, 1.5}, {-0.5, 1.5});
    const std::optional<QImage> opaque = Transformer::transform(picture, spilling);
    ASSERT_TRUE(opaque.has_value());
    // The outline is twice the picture in each direction: 2 * 80 by 2 * 60.
    EXPECT_EQ(opaque->size(), QSize(160, 120));
    // Output pixel (2, 2) corresponds to about (-38, -28) in the picture, well outside it.
    EXPECT_EQ(opaque->pixel(2, 2), qRgb(255, 255, 255));
    const std::optional<QImage> clear =
        Transformer::transform(picture.convertToFormat(QImage::Format_ARGB32), spilling);
    ASSERT_TRUE(clear.has_value());
    // The same outline on a source with an alpha channel: the outside is transparent, while (80,
    // 60), the picture's own centre, stays opaque.
    EXPECT_EQ(qAlpha(clear->pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(clear->pixel(80, 60)), 255);
}

TEST(DocumentPerspectiveTransformerTest, OddPicturesStraighten)
{
    QImage grey(50, 40, QImage::Format_Grayscale8);
    grey.fill(90);
    QImage deep = cornerMarkers(30, 20, QImage::Format_RGBA64);
    // Sizes are compared in pixels, so a ratio of 2 must neither halve the output nor be carried
    // over to it.
    deep.setDevicePixelRatio(2);
    QImage palette = cornerMarkers(30, 20, QImage::Format_Indexed8);
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::red);
    QImage needle(1, 5000, QImage::Format_RGB32);
    needle.fill(Qt::blue);
    const struct {
        const char* name;
        QImage picture;
        // Whether the result is expected in the grey format; only a grey source keeps it, and a
        // palette picture comes out in colour.
        bool grey;
    } cases[] = {{"grey", grey, true},
                 {"16-bit with pixel ratio 2", deep, false},
                 {"palette", palette, false},
                 {"1 x 1", dot, false},
                 {"1 x 5000", needle, false}};
    for (const auto& c : cases) {
        const std::optional<QImage> out = Transformer::transform(c.picture, DocumentQuad::fullImage());
        ASSERT_TRUE(out.has_value()) << c.name;
        EXPECT_EQ(out->size(), c.picture.size()) << c.name;
        EXPECT_EQ(isGrey(*out), c.grey) << c.name;
        EXPECT_EQ(out->devicePixelRatio(), 1.0) << c.name;
        EXPECT_TRUE(near(out->pixel(0, 0), c.picture.pixel(0, 0), 2)) << c.name;
    }
}

// A horizontal ramp from 64 to 191 in slightly warm colour.
QImage ramp()
{
    // Red is 6 above green and blue 6 below it, so red minus blue is 12 everywhere. Red reaches
    // 197 and blue goes down to 58, so the limits at 0 and 255 never cut in and the tint is the
    // same in every column.
    QImage image(128, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(std::min(255, 64 + x + 6), 64 + x, std::max(0, 64 + x - 6)));
    return image;
}

// Reads one row from the middle, which is enough as the ramp's rows are alike. Green serves colour
// and grey images equally, since in a grey one all three channels hold the same value.
std::pair<int, int> greenRange(const QImage& image)
{
    int low = 255, high = 0;
    for (int x = 0; x < image.width(); ++x) {
        const int g = qGreen(image.pixel(x, 8));
        low = std::min(low, g);
        high = std::max(high, g);
    }
    return {low, high};
}

TEST(DocumentPerspectiveTransformerTest, FiltersKeepOriginalAndTurnMonoAndNoirGrey)
{
    const QImage picture = ramp();
    const QImage original = Transformer::applyFilter(DocumentFilterMode::original, picture);
    // An equal cache key means the very same shared pixel data: the original filter hands the
    // picture back without copying it.
    EXPECT_EQ(original.cacheKey(), picture.cacheKey());

    const QImage enhanced = Transformer::applyFilter(DocumentFilterMode::enhanced, picture);
    ASSERT_FALSE(isGrey(enhanced));
    const auto [low, high] = greenRange(enhanced);
    // The input's green runs from 64 to 191. A darker low end and a lighter high end together show
    // that contrast was raised, not just brightness shifted.
    EXPECT_LT(low, 62);
    EXPECT_GT(high, 205);
    // Saturation 1.1 keeps the warm tint, a little stronger.
    const QRgb mid = enhanced.pixel(64, 8);
    // The input has exactly 12 here, so anything above it shows the stronger saturation.
    EXPECT_GT(qRed(mid) - qBlue(mid), 12);

    for (DocumentFilterMode mode : {DocumentFilterMode::blackAndWhite, DocumentFilterMode::grayscale}) {
        const QImage out = Transformer::applyFilter(mode, picture);
        EXPECT_TRUE(isGrey(out)) << DocumentFilterModes::rawValue(mode).toStdString();
        EXPECT_EQ(out.size(), picture.size());
        const auto [darkest, lightest] = greenRange(out);
        EXPECT_LT(darkest, 64) << DocumentFilterModes::rawValue(mode).toStdString();
        EXPECT_GT(lightest, 191) << DocumentFilterModes::rawValue(mode).toStdString();
    }
    // The input is never changed.
    EXPECT_EQ(picture, ramp());
}

TEST(DocumentPerspectiveTransformerTest, FiltersNeverFailOnOddPictures)
{
    QImage alpha(20, 10, QImage::Format_ARGB32);
    // Transparent pixels have colour channels of 0, so a filter that merely dropped the alpha
    // would turn this picture black; the check for 255 further down catches that.
    alpha.fill(Qt::transparent);
    QImage deep = ramp().convertToFormat(QImage::Format_RGBA64);
    deep.setDevicePixelRatio(2);
    QImage mono(33, 9, QImage::Format_Mono);
    mono.fill(1);
    QImage needle(1, 5000, QImage::Format_Grayscale8);
    needle.fill(200);
    const QList<QImage> pictures{alpha, deep, ramp().convertToFormat(QImage::Format_Indexed8), mono, needle};
    for (const QImage& picture : pictures) {
        for (DocumentFilterMode mode : DocumentFilterModes::allCases()) {
            const QImage out = Transformer::applyFilter(mode, picture);
            ASSERT_FALSE(out.isNull()) << picture.format() << " " << DocumentFilterModes::rawValue(mode).toStdString();
            EXPECT_EQ(out.size(), picture.size());
            // The original filter returns the picture as it is, ratio included, so only the other
            // modes are held to a ratio of 1.
            if (mode != DocumentFilterMode::original) {
                EXPECT_EQ(out.devicePixelRatio(), 1.0);
            }
        }
    }
    // Transparency reads as white paper in the grey looks.
    EXPECT_EQ(qGray(Transformer::applyFilter(DocumentFilterMode::blackAndWhite, alpha).pixel(3, 3)), 255);
    // A picture without pixels comes back as it came.
    EXPECT_TRUE(Transformer::applyFilter(DocumentFilterMode::enhanced, QImage()).isNull());
}

TEST(DocumentPerspectiveTransformerTest, QuarterTurnsKeepFormatAndPixelRatio)
{
    const QImage picture = cornerMarkers(400, 300);
    const QImage turned = Transformer::rotateClockwise(picture);
    // A pixel at (x, y) moves to (299 - y, x), so width and height change places.
    ASSERT_EQ(turned.size(), QSize(300, 400));
    // The former top row is now the right column.
    for (int x = 0; x < 400; x += 7)
        ASSERT_EQ(turned.pixel(299, x), picture.pixel(x, 0)) << x;
    EXPECT_EQ(turned.pixel(299, 0), red);

    QImage sharp = picture;
    sharp.setDevicePixelRatio(2);
    // A turn keeps the pixel ratio, whereas the filter in the next check resets it to 1.
    EXPECT_EQ(Transformer::rotateClockwise(sharp).devicePixelRatio(), 2.0);
    EXPECT_EQ(Transformer::applyFilter(DocumentFilterMode::grayscale, sharp).devicePixelRatio(), 1.0);

    for (QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_Indexed8, QImage::Format_RGBA64,
                                  QImage::Format_RGB888, QImage::Format_Mono}) {
        const QImage source = picture.convertToFormat(format);
        const QImage out = Transformer::rotateClockwise(source);
        ASSERT_EQ(out.size(), QSize(300, 400)) << format;
        // One-bit pictures may come back in another format; their size and pixels are still
        // checked.
        if (format != QImage::Format_Mono) {
            EXPECT_EQ(out.format(), format);
        }
        // Compared with the converted source rather than with the marker colours, since a
        // conversion to a palette or to one bit may change them.
        EXPECT_EQ(out.pixel(299, 0), source.pixel(0, 0)) << format;
        // The opposite corner: (399, 299) moves to (299 - 299, 399).
        EXPECT_EQ(out.pixel(0, 399), source.pixel(399, 299)) << format;
    }
    EXPECT_TRUE(Transformer::rotateClockwise(QImage()).isNull());
}

} // namespace DocumentPerspectiveTransformerTestCases
