#include "Features/Documents/PDFStampGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace PDFStampGeometry;

const QRectF letter(0, 0, 612, 792);

void expectRect(const QRectF& actual, const QRectF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 0.01);
    EXPECT_NEAR(actual.y(), expected.y(), 0.01);
    EXPECT_NEAR(actual.width(), expected.width(), 0.01);
    EXPECT_NEAR(actual.height(), expected.height(), 0.01);
}

TEST(PDFStampGeometryTest, FontSizeFollowsTheShorterSide)
{
    EXPECT_NEAR(watermarkFontSize(letter.size(), 0.09), 55.08, 1e-9);
    // A page turned sideways shows 792 × 612: the same shorter side.
    EXPECT_NEAR(watermarkFontSize(QSizeF(792, 612), 0.09), 55.08, 1e-9);
}

TEST(PDFStampGeometryTest, SignatureRectangles)
{
    struct Case {
        const char* name;
        QRectF page;
        QSizeF image;
        std::optional<SignatureRelativePlacement> placement;
        QRectF expected;
    };
    const Case cases[] = {
        // 0.28 × 612 = 171.36, square, its bottom-right corner 28 inside (584, 764).
        {"default corner", letter, {300, 300}, std::nullopt, {584 - 171.36, 764 - 171.36, 171.36, 171.36}},
        // 0.32 × 612 = 195.84, centred on the page.
        {"centre quick place",
         letter,
         {200, 100},
         PDFSignaturePositions::placement(PDFSignaturePosition::Center),
         {306 - 97.92, 396 - 48.96, 195.84, 97.92}},
        // 0.28 × 1000 = 280 is capped at 220.
        {"width cap", QRectF(0, 0, 1000, 1400), {100, 50}, std::nullopt, {1000 - 28 - 220, 1400 - 28 - 110, 220, 110}},
        // Half of it off the left edge: not pulled back onto the page.
        {"left edge",
         letter,
         {100, 100},
         SignatureRelativePlacement{0, 0.5, 0.28},
         {-85.68, 396 - 85.68, 171.36, 171.36}},
        // Boxes that do not start at the origin count from their own corner.
        {"shifted origin",
         QRectF(100, 200, 612, 792),
         {300, 300},
         std::nullopt,
         {684 - 171.36, 964 - 171.36, 171.36, 171.36}},
        {"shifted placement",
         QRectF(100, 200, 612, 792),
         {100, 100},
         SignatureRelativePlacement{0.5, 0.5, 0.28},
         {406 - 85.68, 596 - 85.68, 171.36, 171.36}},
        // A zero-width picture keeps a finite height.
        {"empty picture", letter, {0, 50}, std::nullopt, {584 - 171.36, 764 - 50 * 171.36, 171.36, 50 * 171.36}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(signatureRect(c.page, c.image, c.placement), c.expected);
    }
}

TEST(PDFStampGeometryTest, CornerAndCentrePositions)
{
    const QSizeF text(200, 60);
    const WatermarkLayout topLeft = watermarkLayout(PDFWatermarkPosition::TopLeft, letter, text);
    ASSERT_EQ(topLeft.origins.size(), 1);
    EXPECT_EQ(topLeft.origins.first(), QPointF(28, 28));
    EXPECT_TRUE(topLeft.transform.isIdentity());

    const WatermarkLayout bottomRight = watermarkLayout(PDFWatermarkPosition::BottomRight, letter, text);
    ASSERT_EQ(bottomRight.origins.size(), 1);
    EXPECT_EQ(bottomRight.origins.first(), QPointF(612 - 200 - 28, 792 - 60 - 28));

    // The centre text's box is centred on the page and climbs at 45°.
    const WatermarkLayout centre = watermarkLayout(PDFWatermarkPosition::Center, letter, text);
    ASSERT_EQ(centre.origins.size(), 1);
    const QRectF box(centre.origins.first(), text);
    const QPointF mapped = centre.transform.map(box.center());
    EXPECT_NEAR(mapped.x(), 306, 1e-9);
    EXPECT_NEAR(mapped.y(), 396, 1e-9);
    const QPointF right = centre.transform.map(QPointF(1, 0)) - centre.transform.map(QPointF(0, 0));
    EXPECT_NEAR(right.x(), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(right.y(), -std::sqrt(0.5), 1e-9); // upwards on the page

    // Shifted boxes keep the insets from their own corners.
    const QRectF shifted(100, 200, 612, 792);
    EXPECT_EQ(watermarkLayout(PDFWatermarkPosition::TopLeft, shifted, text).origins.first(), QPointF(128, 228));
    EXPECT_EQ(watermarkLayout(PDFWatermarkPosition::BottomRight, shifted, text).origins.first(),
              QPointF(712 - 228, 992 - 88));
    const QRectF sideways(0, 0, 792, 612); // a letter page under /Rotate 90
    EXPECT_EQ(watermarkLayout(PDFWatermarkPosition::BottomRight, sideways, text).origins.first(),
              QPointF(792 - 228, 612 - 88));
}

TEST(PDFStampGeometryTest, TileStepsAndCoverage)
{
    struct Case {
        QSizeF text;
        QSizeF steps;
    };
    const Case cases[] = {
        {{300, 40}, {360, 100}}, // long text: its width plus 60
        {{80, 20}, {140, 90}},   // short text: the minimum steps
        {{79.5, 31}, {140, 91}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tileSteps(c.text), c.steps);

    const QSizeF text(80, 20);
    const WatermarkLayout tile = watermarkLayout(PDFWatermarkPosition::Tile, letter, text);
    ASSERT_FALSE(tile.origins.isEmpty());
    const double d = std::hypot(612.0, 792.0);
    for (const QPointF& origin : tile.origins) {
        // On the grid from −d in whole steps, and touching the page.
        EXPECT_NEAR(std::fmod(origin.x() + d, 140), 0, 1e-6);
        EXPECT_NEAR(std::fmod(origin.y() + d, 90), 0, 1e-6);
        EXPECT_TRUE(tile.transform.mapRect(QRectF(origin, text)).intersects(letter));
    }
    // The copies cover the page: every point of a coarse grid over it lies near some copy.
    for (double x = 20; x < 612; x += 60) {
        for (double y = 20; y < 792; y += 60) {
            const QPointF p = tile.transform.inverted().map(QPointF(x, y));
            bool near = false;
            for (const QPointF& origin : tile.origins)
                near = near || QRectF(origin - QPointF(70, 45), QSizeF(80 + 140, 20 + 90)).contains(p);
            EXPECT_TRUE(near) << x << "," << y;
        }
    }
    // −36°: the text climbs.
    const QPointF right = tile.transform.map(QPointF(1, 0)) - tile.transform.map(QPointF(0, 0));
    EXPECT_LT(right.y(), 0);
    // Nothing on an empty page; a huge sliver of a page stays a bounded number of copies.
    EXPECT_TRUE(watermarkLayout(PDFWatermarkPosition::Tile, QRectF(), text).origins.isEmpty());
    EXPECT_LT(watermarkLayout(PDFWatermarkPosition::Tile, QRectF(0, 0, 3, 14400), QSizeF(1, 1)).origins.size(), 1000);
}

TEST(PDFStampGeometryTest, PreviewSheetAndMarks)
{
    // A letter page in a 600-wide, 440-high area: 420 high, 324.5 wide.
    const QSizeF sheet = previewSheetSize(QSizeF(600, 440), 612.0 / 792.0);
    EXPECT_NEAR(sheet.height(), 420, 1e-9);
    EXPECT_NEAR(sheet.width(), 324.545, 1e-3);
    EXPECT_NEAR(previewFontSize(0.09, sheet), 29.209, 1e-3);
    EXPECT_EQ(previewFontSize(0.01, sheet), 8);
    // A narrow area limits by width.
    const QSizeF narrow = previewSheetSize(QSizeF(224, 440), 1.0);
    EXPECT_NEAR(narrow.width(), 200, 1e-9);

    EXPECT_NEAR(previewSignatureSize(sheet, QSizeF(200, 80)).width(), 90.873, 1e-3);
    EXPECT_EQ(previewSignatureSize(QSizeF(600, 400), QSizeF(200, 80)), QSizeF(100, 40));
    EXPECT_EQ(previewSignatureCenter(QSizeF(100, 200), std::nullopt), QPointF(78, 170));
    EXPECT_EQ(previewSignatureCenter(QSizeF(100, 200), SignatureRelativePlacement{0.5, 0.25, 0.32}), QPointF(50, 50));
}

TEST(PDFStampGeometryTest, DragIsClampedAndWritesTheDefaultWidth)
{
    const QSizeF sheet(300, 400);
    const QSizeF signature(80, 40);
    struct Case {
        QPointF location;
        SignatureRelativePlacement expected;
    };
    const Case cases[] = {
        {{150, 200}, {0.5, 0.5, 0.28}},
        {{-50, -50}, {40.0 / 300, 20.0 / 400, 0.28}},   // held inside the top-left corner
        {{900, 900}, {260.0 / 300, 380.0 / 400, 0.28}}, // and the bottom-right one
    };
    for (const Case& c : cases) {
        const SignatureRelativePlacement placed = draggedPlacement(c.location, sheet, signature);
        EXPECT_NEAR(placed.normalizedX, c.expected.normalizedX, 1e-9);
        EXPECT_NEAR(placed.normalizedY, c.expected.normalizedY, 1e-9);
        EXPECT_EQ(placed.relativeWidth, 0.28);
    }
}

TEST(PDFStampGeometryTest, PageRules)
{
    EXPECT_FALSE(showsWatermark(QStringLiteral(" \n\t"), true, 0));
    EXPECT_TRUE(showsWatermark(QStringLiteral("x"), false, 0));
    EXPECT_FALSE(showsWatermark(QStringLiteral("x"), false, 1));
    EXPECT_TRUE(showsWatermark(QStringLiteral("x"), true, 4));

    EXPECT_TRUE(showsSignature(true, true, 0, 1)); // one page: it is the last
    EXPECT_TRUE(showsSignature(true, true, 0, 0)); // nothing loaded yet counts as one page
    EXPECT_FALSE(showsSignature(true, true, 3, 5));
    EXPECT_TRUE(showsSignature(true, true, 4, 5));
    EXPECT_TRUE(showsSignature(true, false, 2, 5));
    EXPECT_FALSE(showsSignature(false, false, 2, 5));

    EXPECT_TRUE(offersSignaturePageJump(true, true, 0, 5));
    EXPECT_FALSE(offersSignaturePageJump(true, true, 4, 5));
    EXPECT_FALSE(offersSignaturePageJump(true, false, 0, 5));
    EXPECT_FALSE(offersSignaturePageJump(false, true, 0, 5));

    EXPECT_EQ(pageAfterReload(7, 3), 2);
    EXPECT_EQ(pageAfterReload(1, 3), 1);
    EXPECT_EQ(pageAfterReload(0, 0), 0);
}

TEST(PDFStampGeometryTest, EnumerationsKeepTheirRawValues)
{
    EXPECT_EQ(PDFWatermarkPositions::fromRawValue(u"密集平铺"), PDFWatermarkPosition::Tile);
    EXPECT_EQ(PDFWatermarkPositions::fromRawValue(u"居中 "), std::nullopt);
    EXPECT_EQ(PDFWatermarkColors::fromRawValue(u"深海蓝"), PDFWatermarkColor::Blue);
    EXPECT_EQ(PDFWatermarkColors::color(PDFWatermarkColor::Blue), QColor::fromRgbF(0.05f, 0.35f, 0.75f));
    EXPECT_EQ(PDFSignaturePositions::fromRawValue(u"右下角"), PDFSignaturePosition::BottomRight);
    EXPECT_EQ(PDFSignaturePositions::placement(PDFSignaturePosition::BottomLeft),
              (SignatureRelativePlacement{0.2, 0.88, 0.28}));
    EXPECT_EQ(PDFSignaturePositions::fromRawValue(u"中"), std::nullopt);
}

} // namespace
