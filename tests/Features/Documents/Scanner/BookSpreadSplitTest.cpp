#include "Features/Documents/Scanner/BookSpreadSplit.h"
#include "Features/Documents/Scanner/DocumentQuadExpectations.h"

#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace BookSpreadSplitTestCases {

DocumentQuad rect(double left, double top, double right, double bottom)
{
    return {QPointF(left, top), QPointF(right, top), QPointF(right, bottom), QPointF(left, bottom)};
}

// A text line of the spread's middle rows, from x0 to x1.
DocumentQuad line(double x0, double x1, double y = 0.5)
{
    return rect(x0, y - 0.01, x1, y + 0.01);
}

// Grey noise, with uniform columns from x0 to x1 (shares of the width) in the rows from y0 to y1.
QImage noiseWithCalmBand(double x0, double x1, double y0 = 0, double y1 = 1)
{
    QImage image(512, 384, QImage::Format_Grayscale8);
    QRandomGenerator random(5);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        const double v = (y + 0.5) / image.height();
        for (int x = 0; x < image.width(); ++x) {
            const double u = (x + 0.5) / image.width();
            row[x] = (u >= x0 && u <= x1 && v >= y0 && v <= y1) ? 128 : uchar(random.bounded(256));
        }
    }
    return image;
}

const DocumentQuad spread = rect(0.125, 0.25, 0.875, 0.75);

TEST(BookSpreadSplitTest, FoldsComeFromGapsBetweenTextLines)
{
    const struct {
        const char* name;
        QList<DocumentQuad> lines;
        QList<double> folds;
    } cases[] = {
        {"no lines", {}, {}},
        {"one line", {line(0.2, 0.4)}, {}},
        {"a gap of 0.015 merges", {line(0.2, 0.4), line(0.415, 0.6)}, {}},
        {"a gap of 0.02 gives its middle", {line(0.2, 0.4), line(0.42, 0.6)}, {0.41}},
        {"unordered lines and two gaps", {line(0.62, 0.8), line(0.2, 0.4), line(0.45, 0.6)}, {0.425, 0.61}},
        {"a gap within 4 % of the spread's side is left out", {line(0.08, 0.14), line(0.16, 0.4)}, {}},
        {"lines outside the text band do not count", {line(0.2, 0.4, 0.25), line(0.45, 0.6, 0.78)}, {}},
        {"blocks too tall or too wide are not lines", {rect(0.2, 0.4, 0.4, 0.6), rect(0.05, 0.49, 0.52, 0.51)}, {}},
    };
    for (const auto& c : cases) {
        const QList<double> folds = BookSpreadSplit::foldFromTextGaps(c.lines, spread);
        ASSERT_EQ(folds.size(), c.folds.size()) << c.name;
        for (qsizetype i = 0; i < folds.size(); ++i)
            EXPECT_NEAR(folds[i], c.folds[i], 1e-9) << c.name;
    }
    EXPECT_TRUE(
        BookSpreadSplit::foldFromTextGaps({line(0.2, 0.4), line(0.45, 0.6)}, rect(0.4, 0.25, 0.55, 0.75)).isEmpty())
        << "a spread no wider than 0.2";
}

TEST(BookSpreadSplitTest, ProfileReadsTheMiddleHalfOfTheSpreadFromTheTop)
{
    // Calm rows at the top of the picture only; the spread covers the top half, whose middle half
    // (rows 0.125…0.375 of the picture) is calm everywhere. Read mirrored, it would be noise.
    const QImage picture = noiseWithCalmBand(0, 1, 0, 0.5);
    const std::optional<QList<double>> profile =
        BookSpreadSplit::gutterVarianceProfile(picture, rect(0.1, 0, 0.9, 0.5), 512, 384);
    ASSERT_TRUE(profile.has_value());
    ASSERT_EQ(profile->size(), 512);
    for (double entry : *profile)
        EXPECT_LT(entry, 0.02);
    const std::optional<QList<double>> lower =
        BookSpreadSplit::gutterVarianceProfile(picture, rect(0.1, 0.5, 0.9, 1), 512, 384);
    ASSERT_TRUE(lower.has_value());
    EXPECT_GT(lower->at(256), 0.2);

    EXPECT_FALSE(BookSpreadSplit::gutterVarianceProfile(QImage(), spread, 512, 768).has_value());
    EXPECT_FALSE(BookSpreadSplit::gutterVarianceProfile(picture, rect(0.1, 0.5, 0.9, 0.5), 512, 768).has_value())
        << "no rows to measure";
}

TEST(BookSpreadSplitTest, TheFoldCutsTheSpreadAndTheNearerPageWins)
{
    // No lines: cut in the middle; the halves lie equally far from the centre and are equal: the left.
    EXPECT_EQ(BookSpreadSplit::splitSpreadAtGutter(spread, {}, QImage()), rect(0.125, 0.25, 0.5, 0.75));
    // One gap at 0.41: the right page lies nearer the centre.
    expectQuadNear(BookSpreadSplit::splitSpreadAtGutter(spread, {line(0.2, 0.4), line(0.42, 0.6)}, QImage()),
                   rect(0.41, 0.25, 0.875, 0.75), "one fold");
    // A spread whose left half is centred on the picture: the left half, clamped.
    EXPECT_EQ(BookSpreadSplit::splitSpreadAtGutter(rect(0.25, 0.25, 1.25, 0.75), {}, QImage()),
              rect(0.25, 0.25, 0.75, 0.75));
    EXPECT_EQ(BookSpreadSplit::splitSpreadAtGutter(rect(-0.75, 0.25, 1.25, 0.75), {}, QImage()),
              rect(0.25, 0.25, 1, 0.75))
        << "the right half, centred, clamped";
    // Too narrow a spread gives no page.
    EXPECT_FALSE(BookSpreadSplit::splitSpreadAtGutter(rect(0.4, 0.25, 0.55, 0.75), {}, QImage()).has_value());
}

TEST(BookSpreadSplitTest, OfSeveralFoldsTheCalmestColumnWins)
{
    const QList<DocumentQuad> lines{line(0.2, 0.4), line(0.42, 0.5), line(0.54, 0.8)}; // folds at 0.41 and 0.52
    // Without a picture the first fold stands.
    expectQuadNear(BookSpreadSplit::splitSpreadAtGutter(spread, lines, QImage()), rect(0.41, 0.25, 0.875, 0.75),
                   "no picture");
    // A calm column around 0.52 moves the fold there; the pages are then about equally far from the
    // centre, and the left one is the larger.
    expectQuadNear(BookSpreadSplit::splitSpreadAtGutter(spread, lines, noiseWithCalmBand(0.51, 0.53)),
                   rect(0.125, 0.25, 0.52, 0.75), "calm column");
}

} // namespace BookSpreadSplitTestCases
