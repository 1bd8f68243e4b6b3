/*
 * Checks the outline type in unit coordinates (0 to 1, y downwards): how outlines are made,
 * clamped, measured and compared. It then covers the table of filter modes and the quarter turns
 * of a scanned page, where picture and outline have to move together. The tests share no state, so
 * their order doesn't matter.
 */
#include "Features/Documents/Scanner/DocumentFilterMode.h"
#include "Features/Documents/Scanner/DocumentQuad.h"
#include "Features/Documents/Scanner/DocumentQuadExpectations.h"
#include "Features/Documents/Scanner/ScannedDocumentPage.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Platform/Vision/RectangleObservation.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace DocumentQuadTestCases {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

DocumentQuad quad(QPointF tl, QPointF tr, QPointF br, QPointF bl)
{
    return {tl, tr, br, bl};
}

TEST(DocumentQuadTest, InsetsClampAndVisionFlip)
{
    // The margin is held between 0.01 and 0.4, and NaN falls to the lower bound. A margin of 0.5
    // would shrink the outline to a point; held at 0.4 it leaves corners at 0.4 and 0.6.
    const struct {
        double margin;
        double low;
    } insets[] = {{0, 0.01}, {0.5, 0.4}, {0.1, 0.1}, {nan, 0.01}, {-3, 0.01}};
    for (const auto& c : insets) {
        const DocumentQuad q = DocumentQuad::defaultInset(c.margin);
        EXPECT_EQ(q, quad({c.low, c.low}, {1 - c.low, c.low}, {1 - c.low, 1 - c.low}, {c.low, 1 - c.low})) << c.margin;
    }

    // A Vision observation has its origin at the lower left with y upwards, so the conversion
    // replaces y by 1 − y and keeps x and the corner names: topLeft y 0.9 becomes 0.1, bottomRight
    // y 0.1 becomes 0.9.
    RectangleObservation observation;
    observation.topLeft = QPointF(0.2, 0.9);
    observation.topRight = QPointF(0.8, 0.85);
    observation.bottomRight = QPointF(0.75, 0.1);
    observation.bottomLeft = QPointF(0.25, 0.15);
    const DocumentQuad flipped = DocumentQuad::fromVision(observation);
    EXPECT_NEAR(flipped.topLeft.x(), 0.2, 1e-12);
    EXPECT_NEAR(flipped.topLeft.y(), 0.1, 1e-12);
    EXPECT_NEAR(flipped.bottomRight.y(), 0.9, 1e-12);
    EXPECT_TRUE(flipped.isConvex());

    // Each coordinate is clamped by itself: −0.2 gives 0, 1.3 gives 1, and NaN of either sign
    // gives 0. NaN needs its own handling, since every ordered comparison with it is false and a
    // plain range check would let it through.
    const DocumentQuad wild = quad({-0.2, 1.3}, {0.5, 0.5}, {nan, 2}, {1, -nan});
    EXPECT_EQ(wild.clamped(), quad({0, 1}, {0.5, 0.5}, {0, 1}, {1, 0}));
}

TEST(DocumentQuadTest, ConvexityAreaAndAspect)
{
    const DocumentQuad full = DocumentQuad::fullImage();
    EXPECT_TRUE(full.isConvex());
    EXPECT_DOUBLE_EQ(full.areaRatio(), 1.0);
    EXPECT_DOUBLE_EQ(full.aspectRatio(), 1.0);
    // Listed counter-clockwise: still convex, same area.
    const DocumentQuad mirrored = quad({0, 0}, {0, 1}, {1, 1}, {1, 0});
    EXPECT_TRUE(mirrored.isConvex());
    EXPECT_DOUBLE_EQ(mirrored.areaRatio(), 1.0);
    // A collapsed edge, a bow tie and a corner on a straight line are not convex.
    EXPECT_FALSE(quad({0, 0}, {1, 0}, {1, 0}, {0, 1}).isConvex());
    // The edges from (0, 0) to (1, 1) and from (1, 0) to (0, 1) cross at (0.5, 0.5).
    EXPECT_FALSE(quad({0, 0}, {1, 1}, {1, 0}, {0, 1}).isConvex());
    EXPECT_FALSE(quad({0, 0}, {0.5, 0}, {1, 0}, {0, 1}).isConvex());
    // A NaN corner must come out as not convex. A check that only looks for a wrong turn would
    // miss it, because comparisons with NaN are false.
    EXPECT_FALSE(quad({0, 0}, {1, 0}, {nan, 1}, {0, 1}).isConvex());

    // 0.6 wide and 0.8 high: the area is 0.6 × 0.8 = 0.48, the aspect 0.6 / 0.8 = 0.75.
    const DocumentQuad sheet = quad({0.2, 0.1}, {0.8, 0.1}, {0.8, 0.9}, {0.2, 0.9});
    EXPECT_NEAR(sheet.areaRatio(), 0.48, 1e-12);
    EXPECT_NEAR(sheet.aspectRatio(), 0.75, 1e-12);
    // The bottom left corner coincides with the top left, so the left side has no length while the
    // right one is still 0.8 long. One collapsed side is enough for an aspect of 0.
    EXPECT_EQ(quad({0.2, 0.1}, {0.8, 0.1}, {0.8, 0.9}, {0.2, 0.1}).aspectRatio(), 0.0);

    // In pixels: an open A4 book (1.41 : 1) across 80 % of a 4:3 landscape photo measures 1.06 in
    // normalised units but 1.41 in the photo's pixels; in a 3:4 portrait photo, 1.89 and 1.41.
    const double spreadHeight = 0.8 * 4000 / 1.4142 / 3000;
    // The spread is 0.8 × 4000 = 3200 pixels wide, so it is 3200 / 1.4142 ≈ 2263 pixels high, or
    // 0.754 of the 3000. In unit coordinates that is 0.8 / 0.754 ≈ 1.06.
    const DocumentQuad spread = quad({0.1, 0.5 - spreadHeight / 2}, {0.9, 0.5 - spreadHeight / 2},
                                     {0.9, 0.5 + spreadHeight / 2}, {0.1, 0.5 + spreadHeight / 2});
    EXPECT_NEAR(spread.aspectRatio(), 1.06, 0.01);
    EXPECT_NEAR(spread.aspectRatio(QSizeF(4000, 3000)), 1.4142, 1e-4);
    // Only the proportions of the size count: 1400 × 1050 is 4:3 as well, so a reduced picture
    // gives the same aspect as the full photo.
    EXPECT_NEAR(spread.aspectRatio(QSizeF(1400, 1050)), 1.4142, 1e-4);
    EXPECT_DOUBLE_EQ(sheet.aspectRatio(QSizeF(1, 1)), sheet.aspectRatio());
    EXPECT_DOUBLE_EQ(sheet.aspectRatio(QSizeF(500, 500)), sheet.aspectRatio());
    // 0.6 × 3000 = 1800 by 0.8 × 4000 = 3200 pixels is 0.5625, the unit aspect times the photo's
    // own 3:4.
    EXPECT_NEAR(sheet.aspectRatio(QSizeF(3000, 4000)), 0.75 * 0.75, 1e-12);
    EXPECT_EQ(quad({0.2, 0.1}, {0.8, 0.1}, {0.8, 0.9}, {0.2, 0.1}).aspectRatio(QSizeF(4, 3)), 0.0);
}

TEST(DocumentQuadTest, EqualityIsExact)
{
    const DocumentQuad a = DocumentQuad::fullImage();
    DocumentQuad b = a;
    EXPECT_EQ(a, b);
    // The step of 1e-15 is larger than the spacing of doubles at 1, so y really changes. The fuzzy
    // comparison of QPointF would still call the two corners equal.
    b.bottomLeft.setY(1 + 1e-15);
    EXPECT_FALSE(a == b);
}

TEST(DocumentQuadTest, FilterModesRawValuesTitlesAndSymbols)
{
    const QStringList raw{QStringLiteral("original"), QStringLiteral("enhanced"), QStringLiteral("blackAndWhite"),
                          QStringLiteral("grayscale")};
    // Fatal on a mismatch, because the loop uses positions in raw as indexes into allCases(). The
    // loop also fixes the order of the modes.
    ASSERT_EQ(DocumentFilterModes::allCases().size(), raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        const DocumentFilterMode mode = DocumentFilterModes::allCases()[i];
        EXPECT_EQ(DocumentFilterModes::rawValue(mode), raw[i]);
        EXPECT_EQ(DocumentFilterModes::fromRawValue(raw[i]), mode);
        EXPECT_EQ(DocumentFilterModes::titleKey(mode), QStringLiteral("scan.filter.") + raw[i]);
        EXPECT_NE(DocumentFilterModes::title(mode), DocumentFilterModes::titleKey(mode)) << "missing text";
        EXPECT_TRUE(SymbolImage::hasMapping(DocumentFilterModes::systemImage(mode))) << raw[i].toStdString();
    }
    EXPECT_FALSE(DocumentFilterModes::fromRawValue(u"Enhanced"));
    EXPECT_FALSE(DocumentFilterModes::fromRawValue(u""));
    EXPECT_EQ(DocumentFilterModes::systemImage(DocumentFilterMode::grayscale),
              QStringLiteral("circle.lefthalf.striped.horizontal"));
}

TEST(DocumentQuadTest, PageTurnsMoveImagesAndOutlineTogether)
{
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::white);
    photo.setPixel(0, 0, qRgb(255, 0, 0)); // marks the upper-left pixel
    const ScannedDocumentPage page(photo);
    EXPECT_FALSE(page.id.isNull());
    EXPECT_EQ(page.quad, DocumentQuad::fullImage());
    EXPECT_EQ(page.filterMode, DocumentFilterMode::original);
    // Equal cache keys mean the new page shares the photo's pixels as its processed image instead
    // of holding a changed copy.
    EXPECT_EQ(page.processedImage.cacheKey(), photo.cacheKey());

    // No two corners of this outline mirror each other, so swapped axes or wrongly renamed corners
    // show up after a turn.
    ScannedDocumentPage edited(page.id, photo, quad({0.1, 0.2}, {0.9, 0.15}, {0.8, 0.95}, {0.2, 0.9}),
                               DocumentFilterMode::grayscale, photo);
    const ScannedDocumentPage once = edited.rotatedClockwise();
    EXPECT_EQ(once.id, edited.id);
    EXPECT_EQ(once.filterMode, DocumentFilterMode::grayscale);
    EXPECT_EQ(once.rawImage.size(), QSize(30, 40));
    // A clockwise turn of the 40 × 30 photo takes pixel (x, y) to (29 − y, x), hence (0, 0) to
    // (29, 0).
    EXPECT_EQ(once.rawImage.pixel(29, 0), qRgb(255, 0, 0)); // the upper-left pixel is now upper-right
    // The old topLeft (0.1, 0.2) is now topRight at (1 − 0.2, 0.1).
    EXPECT_NEAR(once.quad.topRight.x(), 0.8, 1e-12);
    EXPECT_NEAR(once.quad.topRight.y(), 0.1, 1e-12);
    EXPECT_TRUE(once.quad.isConvex());

    ScannedDocumentPage turned = edited;
    for (int i = 0; i < 4; ++i)
        turned = turned.rotatedClockwise();
    // Needs a tolerance, since 1 − (1 − y) can differ from y in the last digits. The pixels are
    // only moved, so the picture below is compared exactly.
    expectQuadNear(turned.quad, edited.quad, "four turns", 1e-12);
    EXPECT_EQ(turned.id, edited.id);
    EXPECT_EQ(turned.rawImage, photo);

    // A page without pixels still turns its outline.
    const ScannedDocumentPage empty(QUuid::createUuid(), QImage(), DocumentQuad::fullImage(),
                                    DocumentFilterMode::original, QImage());
    EXPECT_EQ(empty.rotatedClockwise().quad, DocumentQuad::fullImage().rotatedClockwise());
    EXPECT_TRUE(empty.rotatedClockwise().rawImage.isNull());
}

} // namespace DocumentQuadTestCases
