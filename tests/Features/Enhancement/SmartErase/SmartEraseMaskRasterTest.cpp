/*
 * Checks how strokes become pixels. Masks are built from strokes in 0 to 1 coordinates, drawn as a
 * black and white raster of a chosen size, and judged by single pixels or by counts. One test
 * compares the raster with the pink overlay made from the same strokes, and the last one checks
 * the undo and redo stacks without drawing.
 */
#include "Features/Enhancement/SmartErase/SmartEraseMaskRaster.h"

#include "Features/Enhancement/SmartErase/SmartEraseStrokePath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

SmartEraseStroke rasterLine(double x0, double y0, double x1, double y1, double width, bool eraser = false)
{
    return {{{x0, y0}, {x1, y1}}, width, eraser};
}

// A column across a horizontal line gives its thickness. Greys are not counted, so a softened edge
// would show up as a thinner line.
int rasterWhiteInColumn(const QImage& raster, int x)
{
    int count = 0;
    for (int y = 0; y < raster.height(); ++y)
        count += qGray(raster.pixel(x, y)) == 255;
    return count;
}

qint64 rasterCount(const QImage& image, const std::function<bool(QRgb)>& test)
{
    qint64 count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixel(x, y));
    return count;
}

} // namespace

TEST(SmartEraseMaskRasterTest, WidthsFollowTheLongerSideWithOnePixelAtLeast)
{
    SmartEraseMask mask;
    // Column 2000 crosses the line midway between 1000 and 3000. The longer side gives 0.06 × 4000
    // = 240, where the height would give 180.
    mask.commit(rasterLine(0.25, 0.5, 0.75, 0.5, 0.06));
    const QImage big = SmartEraseMaskRaster::maskImage({4000, 3000}, mask);
    ASSERT_EQ(big.size(), QSize(4000, 3000));
    EXPECT_NEAR(rasterWhiteInColumn(big, 2000), 240, 1);

    SmartEraseMask tiny;
    // 1e-6 × 100 is far below a pixel, and the line must still come out one pixel thick.
    tiny.commit(rasterLine(0.1, 0.5, 0.9, 0.5, 1e-6));
    EXPECT_EQ(rasterWhiteInColumn(SmartEraseMaskRaster::maskImage({100, 50}, tiny), 50), 1);
}

TEST(SmartEraseMaskRasterTest, OnlyPureBlackAndWhiteWithDotsErasersAndUndoneStrokes)
{
    SmartEraseMask mask;
    mask.commit({{{0.5, 0.5}}, 0.2, false});                 // a dot of 80 px on 400 × 300
    mask.commit(rasterLine(0.0, 0.5, 1.0, 0.5, 0.02, true)); // an eraser line through it
    mask.commit(rasterLine(0.5, 0.0, 0.5, 1.0, 0.02));       // a later brush line over the eraser
    // Appended after the last commit, because a commit empties undoneStrokes.
    mask.undoneStrokes.append(rasterLine(0, 0, 1, 1, 0.5));  // never drawn
    const QImage raster = SmartEraseMaskRaster::maskImage({400, 300}, mask);

    EXPECT_EQ(rasterCount(raster, [](QRgb c) { return qGray(c) != 0 && qGray(c) != 255; }), 0);
    EXPECT_EQ(qGray(raster.pixel(200, 120)), 255); // the dot
    EXPECT_EQ(qGray(raster.pixel(180, 150)), 0);   // erased
    EXPECT_EQ(qGray(raster.pixel(200, 150)), 255); // painted again after the eraser
    EXPECT_EQ(qGray(raster.pixel(20, 20)), 0);     // the undone diagonal is not there
    const qint64 dot = rasterCount(raster, [](QRgb c) { return qGray(c) == 255; });
    // A full dot of radius 40 has about 5027 pixels. The lower bound, about 4021, leaves room for
    // the eraser's cut; the upper one, about 8432, for rounding and the 8 × 300 brush line.
    EXPECT_GT(dot, 3.14159 * 40 * 40 * 0.8);
    EXPECT_LT(dot, 3.14159 * 40 * 40 * 1.2 + 300 * 8);

    SmartEraseMask onlyEraser;
    onlyEraser.commit(rasterLine(0.1, 0.1, 0.9, 0.9, 0.1, true));
    EXPECT_FALSE(SmartEraseMaskRaster::hasSelection(SmartEraseMaskRaster::maskImage({400, 300}, onlyEraser)));
    SmartEraseMask covered;
    covered.commit(rasterLine(0.2, 0.5, 0.8, 0.5, 0.05));
    // The eraser is 80 px wide over a 20 px line on the same path, so a mask with a brush stroke
    // can still select nothing.
    covered.commit(rasterLine(0.2, 0.5, 0.8, 0.5, 0.2, true));
    EXPECT_FALSE(SmartEraseMaskRaster::hasSelection(SmartEraseMaskRaster::maskImage({400, 300}, covered)));
    EXPECT_TRUE(SmartEraseMaskRaster::hasSelection(raster));
}

TEST(SmartEraseMaskRasterTest, ValuesThatAreNotFiniteAreLeftOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    SmartEraseMask mask;
    // Appended directly, so the raster itself has to drop the infinite width and the stroke
    // without a finite point.
    mask.strokes.append({{{0.1, 0.1}, {0.9, 0.9}}, inf, false});
    mask.strokes.append({{{nan, 0.5}, {inf, 0.5}}, 0.1, false});
    EXPECT_FALSE(SmartEraseMaskRaster::hasSelection(SmartEraseMaskRaster::maskImage({200, 100}, mask)));
    // A stroke with one bad point keeps its good ones.
    mask.strokes.append({{{nan, nan}, {0.5, 0.5}}, 0.1, false});
    // The one good point makes a dot 0.1 × 200 = 20 px wide at (100, 50), with the two bad strokes
    // still in the mask.
    const QImage raster = SmartEraseMaskRaster::maskImage({200, 100}, mask);
    EXPECT_EQ(qGray(raster.pixel(100, 50)), 255);
}

TEST(SmartEraseMaskRasterTest, OverlayShowsWhatTheRasterFills)
{
    SmartEraseMask mask;
    mask.commit({{{0.1, 0.2}, {0.4, 0.7}, {0.8, 0.3}}, 0.05, false});
    mask.commit({{{0.3, 0.3}}, 0.12, false});
    mask.commit(rasterLine(0.0, 0.45, 1.0, 0.5, 0.03, true));
    mask.commit({{{0.6, 0.8}, {0.9, 0.9}}, 0.08, false});
    const QSize size(640, 480);
    const QImage raster = SmartEraseMaskRaster::maskImage(size, mask);
    const QImage overlay = SmartEraseStrokePath::overlayLayer(size, mask.strokes);
    const qint64 white = rasterCount(raster, [](QRgb c) { return qGray(c) == 255; });
    const qint64 pink = rasterCount(overlay, [](QRgb c) { return qAlpha(c) > 0; });
    ASSERT_GT(white, 10000);
    EXPECT_NEAR(double(pink), double(white), white * 0.01);
    // One uniform pink where strokes overlap, nothing where the eraser went.
    EXPECT_EQ(qAlpha(overlay.pixel(192, 144)), qAlpha(overlay.pixel(80, 120)));
    // At x = 165 both paths pass y ≈ 222: the stroke at 96 + 101 × 1.25, the eraser at 216 + 165 ×
    // 24 / 640.
    EXPECT_EQ(qAlpha(overlay.pixel(165, 222)), 0); // where the eraser crossed the first stroke
}

TEST(SmartEraseMaskTest, UndoRedoAndClearMoveStrokesBetweenTheStacks)
{
    const SmartEraseStroke a = rasterLine(0, 0, 1, 1, 0.1);
    const SmartEraseStroke b = rasterLine(1, 0, 0, 1, 0.1);
    SmartEraseMask mask;
    mask.commit({{}, 0.1, false}); // no points: never added
    EXPECT_TRUE(mask.strokes.isEmpty());
    mask.commit(a);
    mask.commit(b);
    mask.undo();
    mask.undo();
    // Undo appends to undoneStrokes, so the later stroke b goes in first and redo takes a back
    // from the end.
    EXPECT_EQ(mask.undoneStrokes, (QList<SmartEraseStroke>{b, a}));
    mask.redo();
    EXPECT_EQ(mask.strokes, QList<SmartEraseStroke>{a});
    mask.commit(b); // a new stroke discards the redo stack
    EXPECT_TRUE(mask.undoneStrokes.isEmpty());
    // Puts b on the redo stack, so clear has to empty both lists. Undo and redo on the empty mask
    // then change nothing.
    mask.undo();
    mask.clear();
    EXPECT_EQ(mask, SmartEraseMask{});
    mask.undo();
    mask.redo();
    EXPECT_EQ(mask, SmartEraseMask{});
}
