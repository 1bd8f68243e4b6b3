/*
 * Checks the crop arithmetic through static calls that share no state. A box is an origin and a
 * size in fractions of the photo; the calls fit a box to a target ratio, drag or move it by a
 * distance in points of the drawn photo, place it on a canvas and convert it to pixels. Several of
 * them give no value when the photo or the drawn size has no area.
 */
#include "Features/Enhancement/CropGeometry.h"

#include <gtest/gtest.h>

namespace {

constexpr double cropTolerance = 1e-9;

void expectBox(const CropBox& actual, const CropBox& expected, const std::string& label)
{
    EXPECT_NEAR(actual.origin.x(), expected.origin.x(), cropTolerance) << label;
    EXPECT_NEAR(actual.origin.y(), expected.origin.y(), cropTolerance) << label;
    EXPECT_NEAR(actual.size.width(), expected.size.width(), cropTolerance) << label;
    EXPECT_NEAR(actual.size.height(), expected.size.height(), cropTolerance) << label;
}

CropBox box(double x, double y, double w, double h)
{
    return {QPointF(x, y), QSizeF(w, h)};
}

// The side that reaches 0.9 first sets the size. For 4000 x 3000 and 1080:1350 the box is 2700
// pixels high and 2700 x 0.8 = 2160 wide, so 2160 / 4000 = 0.54. For 3000 x 4000 and 1920:1080 the
// width is the limit, and the height is 1518.75 / 4000 = 0.3796875.
TEST(CropGeometryTest, TargetRatioBoxIsTheLargestCentredBoxInsideNinetyPercent)
{
    struct Row {
        QSizeF image;
        qint64 targetWidth, targetHeight;
        CropBox expected;
    };
    const Row rows[] = {
        {QSizeF(4000, 3000), 1080, 1350, box(0.23, 0.05, 0.54, 0.9)},
        {QSizeF(3000, 4000), 1920, 1080, box(0.05, 0.31015625, 0.9, 0.3796875)},
        {QSizeF(4032, 3024), 4032, 3024, box(0.05, 0.05, 0.9, 0.9)},
        {QSizeF(4000, 3000), 800, 800, box(0.1625, 0.05, 0.675, 0.9)},
        {QSizeF(4000, 3000), 1080, 1440, box(0.246875, 0.05, 0.50625, 0.9)},
        {QSizeF(3024, 4032), 4032, 3024, box(0.05, 0.246875, 0.9, 0.50625)},
        // A side of 0 or less counts as 1.
        {QSizeF(1000, 1000), 0, 1, box(0.05, 0.05, 0.9, 0.9)},
        {QSizeF(1000, 1000), 2, -7, box(0.05, 0.275, 0.9, 0.45)},
    };
    for (const Row& row : rows) {
        const std::optional<CropBox> result =
            CropGeometry::targetRatioBox(row.image, row.targetWidth, row.targetHeight);
        ASSERT_TRUE(result.has_value());
        expectBox(*result, row.expected, std::to_string(row.targetWidth) + "x" + std::to_string(row.targetHeight));
    }
    // A default QSizeF is -1 x -1, so this covers a negative photo size and the next line a zero
    // side.
    EXPECT_FALSE(CropGeometry::targetRatioBox(QSizeF(), 1080, 1350).has_value());
    EXPECT_FALSE(CropGeometry::targetRatioBox(QSizeF(100, 0), 1080, 1350).has_value());
}

TEST(CropGeometryTest, CornerDragsFreeAndLocked)
{
    struct Row {
        const char* label;
        CropBox start;
        CropCornerHandle handle;
        QSizeF translation, rendered;
        bool locked;
        CropBox expected;
    };
    using H = CropCornerHandle;
    // A translation is divided by the drawn size: 100 of 400 points is 0.25. Free sides stop at
    // the photo's edge or at a smallest side of 0.08, so the second row's left edge stops at 0.7 -
    // 0.08 = 0.62. Under the lock a cap on one side scales the other: in the sixth row 0.4 is left
    // below, so the width is 0.8 rather than 0.9. In the last row the width would shrink to 0.05,
    // and the start box is returned.
    const Row rows[] = {
        {"free bottom-right grows to the edge", box(0.05, 0.05, 0.9, 0.9), H::BottomRight, QSizeF(100, 30),
         QSizeF(400, 300), false, box(0.05, 0.05, 0.95, 0.95)},
        {"free top-left stops at the smallest side", box(0.2, 0.2, 0.5, 0.5), H::TopLeft, QSizeF(200, 0),
         QSizeF(400, 400), false, box(0.62, 0.2, 0.08, 0.5)},
        {"free top-right both bounds", box(0.2, 0.2, 0.5, 0.5), H::TopRight, QSizeF(-300, -200), QSizeF(400, 400),
         false, box(0.2, 0, 0.08, 0.7)},
        {"free bottom-left", box(0.2, 0.2, 0.5, 0.5), H::BottomLeft, QSizeF(-100, 100), QSizeF(400, 400), false,
         box(0, 0.2, 0.7, 0.75)},
        {"locked bottom-right keeps the ratio", box(0.1, 0.1, 0.4, 0.2), H::BottomRight, QSizeF(100, 0),
         QSizeF(500, 500), true, box(0.1, 0.1, 0.6, 0.3)},
        {"locked capped by the bottom edge", box(0.1, 0.6, 0.4, 0.2), H::BottomRight, QSizeF(250, 0), QSizeF(500, 500),
         true, box(0.1, 0.6, 0.8, 0.4)},
        {"locked top-left capped by the left edge", box(0.3, 0.3, 0.4, 0.2), H::TopLeft, QSizeF(-200, 0),
         QSizeF(500, 500), true, box(0, 0.15, 0.7, 0.35)},
        {"locked too small goes back to the start", box(0.2, 0.2, 0.2, 0.1), H::TopLeft, QSizeF(75, 40),
         QSizeF(500, 500), true, box(0.2, 0.2, 0.2, 0.1)},
    };
    for (const Row& row : rows) {
        const std::optional<CropBox> result =
            CropGeometry::cornerDragged(row.start, row.handle, row.translation, row.rendered, row.locked);
        ASSERT_TRUE(result.has_value()) << row.label;
        expectBox(*result, row.expected, row.label);
    }
    EXPECT_FALSE(
        CropGeometry::cornerDragged(box(0.1, 0.1, 0.5, 0.5), H::BottomRight, QSizeF(10, 10), QSizeF(0, 300), false)
            .has_value());
}

TEST(CropGeometryTest, MovedBoxStaysInsideThePhoto)
{
    const CropBox start = box(0.1, 0.1, 0.5, 0.5);
    // 300 / 400 would put the left edge at 0.85, but a box 0.5 wide can start no later than 0.5;
    // upwards, 0.1 - 0.25 is held at 0.
    const QPointF origin = CropGeometry::movedOrigin(start, start.origin, QSizeF(300, -100), QSizeF(400, 400));
    EXPECT_NEAR(origin.x(), 0.5, cropTolerance);
    EXPECT_NEAR(origin.y(), 0.0, cropTolerance);
}

TEST(CropGeometryTest, LayoutMapsTheBoxAndClampsThePan)
{
    const CropPreviewLayout editor =
        CropGeometry::layout(QSizeF(800, 600), QSizeF(4000, 3000), 1, QSizeF(0, 0), box(0.05, 0.05, 0.9, 0.9));
    EXPECT_EQ(editor.zoomedSize, QSizeF(800, 600));
    EXPECT_EQ(editor.cropRect, QRectF(40, 30, 720, 540));
    EXPECT_EQ(editor.handles[3], QPointF(760, 570));

    // Zoomed and panned: the image rectangle follows the pan; a tiny box is still 20 points.
    const CropPreviewLayout zoomed =
        CropGeometry::layout(QSizeF(600, 280), QSizeF(3000, 4000), 2, QSizeF(30, -10), box(0.5, 0.5, 0.001, 0.001));
    // The photo fits 280 points of height at 210 wide, and zoom 2 doubles that. Centred and
    // panned, its left is (600 - 420) / 2 + 30 = 120 and its top (280 - 560) / 2 - 10 = -150; the
    // box starts halfway across, at 120 + 210 = 330 and -150 + 280 = 130.
    EXPECT_EQ(zoomed.fittedSize, QSizeF(210, 280));
    EXPECT_EQ(zoomed.imageRect, QRectF(120, -150, 420, 560));
    EXPECT_EQ(zoomed.cropRect, QRectF(330, 130, 20, 20));
    EXPECT_EQ(CropGeometry::handleAt(zoomed, QPointF(350, 150)), CropCornerHandle::BottomRight);
    // A touch need not hit the corner exactly: it lies at (40, 30), 5 points away on each axis.
    EXPECT_EQ(CropGeometry::handleAt(editor, QPointF(45, 35)), CropCornerHandle::TopLeft);
    EXPECT_FALSE(CropGeometry::handleAt(editor, QPointF(400, 300)).has_value());

    // Half the overhang plus 50 points: (900 - 600) / 2 + 50 = 200 and (420 - 280) / 2 + 50 = 120.
    EXPECT_EQ(CropGeometry::clampedPan(QSizeF(400, -200), QSizeF(900, 420), QSizeF(600, 280)), QSizeF(200, -120));
    // An image 100 points or more shorter than the area cannot be panned on that axis.
    EXPECT_EQ(CropGeometry::clampedPan(QSizeF(80, 80), QSizeF(400, 420), QSizeF(600, 280)), QSizeF(0, 80));
}

TEST(CropGeometryTest, PixelRatioAndPixelSizeOfTheBox)
{
    EXPECT_EQ(CropGeometry::pixelSize(box(0.1, 0.1, 0.5, 0.25), QSizeF(4032, 3024)), QSize(2016, 756));
    // 0.0001 of 4032 is 0.4 pixels, raised to 1 so that the side does not come out empty.
    EXPECT_EQ(CropGeometry::pixelSize(box(0.1, 0.1, 0.0001, 0.5), QSizeF(4032, 3024)), QSize(1, 1512));
    EXPECT_FALSE(CropGeometry::pixelSize(box(0, 0, 1, 1), QSizeF()).has_value());

    EXPECT_NEAR(*CropGeometry::pixelRatio(box(0, 0, 0.3, 0.3), QSizeF(4000, 3000)), 4.0 / 3.0, cropTolerance);
    // Under one pixel high counts as one pixel; the ratio never drops below 0.01.
    EXPECT_NEAR(*CropGeometry::pixelRatio(box(0, 0, 0.5, 0.0001), QSizeF(100, 100)), 50, cropTolerance);
    EXPECT_NEAR(*CropGeometry::pixelRatio(box(0, 0, 0.00001, 1), QSizeF(100, 100)), 0.01, cropTolerance);
    EXPECT_FALSE(CropGeometry::pixelRatio(box(0, 0, 1, 1), QSizeF(0, 100)).has_value());
}

} // namespace
