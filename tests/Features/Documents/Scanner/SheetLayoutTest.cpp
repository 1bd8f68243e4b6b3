/*
 * Checks how a sheet is told to be a book spread or a single page. The first test feeds kind()
 * hand-made readings and tries shapeAspect() and read() on degenerate input. The second runs the
 * whole path on generated scenes whose answer is known: read() turns picture and corners into a
 * Reading, which kind() and linesRunDown() then judge.
 */
#include "Features/Documents/Scanner/SheetLayout.h"

#include "Support/HeldBackScenes.h"

#include <gtest/gtest.h>

namespace SheetLayoutTestCases {

// Corners are taken by position, so both types must list them in the same order.
DocumentQuad quadOf(const HeldBackScenes::Corners& c)
{
    return {c[0], c[1], c[2], c[3]};
}

TEST(SheetLayoutTest, KindComesFromTheLinesAndTheGutter)
{
    const auto reading = [](double aspect, double across, double down, double ink, std::optional<double> gutter,
                            double width) {
        SheetLayout::Reading r;
        r.aspect = aspect;
        r.acrossContrast = across;
        r.downContrast = down;
        r.inkShare = ink;
        r.gutter = gutter;
        r.gutterWidth = width;
        return r;
    };
    using Kind = SheetLayout::Kind;
    // A spread here has a sheet wider than high, stronger contrast across than down and a wide
    // enough gutter, all at once. The single pages miss at least one of these, such as a gap of
    // 0.02 instead of 0.077, or an aspect of 0.71. Nearly equal contrasts (0.19 and 0.18) or
    // hardly any ink (0.001) give unknown.
    const struct {
        const char* name;
        SheetLayout::Reading reading;
        Kind kind;
    } cases[] = {
        // Figures as read on generated books and pages.
        {"a spread", reading(1.41, 1.05, 0.13, 0.13, 0.5, 0.077), Kind::spread},
        {"a spread foreshortened to 1.30", reading(1.30, 1.0, 0.13, 0.13, 0.5, 0.077), Kind::spread},
        {"a page sideways with a gap by its table", reading(1.41, 0.18, 0.62, 0.11, 0.56, 0.04), Kind::singlePage},
        {"a page sideways, no gap", reading(1.41, 0.18, 0.62, 0.11, std::nullopt, 0), Kind::singlePage},
        {"lines across, no gutter", reading(1.41, 1.0, 0.13, 0.13, std::nullopt, 0), Kind::singlePage},
        {"lines across, a narrow gap", reading(1.41, 1.0, 0.13, 0.13, 0.5, 0.02), Kind::singlePage},
        {"a portrait page with a gap", reading(0.71, 1.0, 0.13, 0.13, 0.5, 0.08), Kind::singlePage},
        {"print either way alike", reading(1.44, 0.19, 0.18, 0.10, 0.46, 0.016), Kind::unknown},
        {"no print", reading(1.41, 0, 0, 0.001, std::nullopt, 0), Kind::unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SheetLayout::kind(c.reading), c.kind) << c.name;

    // Both pairs of opposite edges: a spread seen from below keeps its proportions.
    const DocumentQuad foreshortened{{0.2, 0.25}, {0.8, 0.25}, {0.85, 0.75}, {0.15, 0.75}};
    // The top edge is 0.6 long and the bottom 0.7, mean 0.65; both sides measure hypot(0.05, 0.5),
    // about 0.502, so the aspect is about 1.29.
    EXPECT_NEAR(SheetLayout::shapeAspect(foreshortened, QSizeF(1000, 1000)), 0.65 / std::hypot(0.05, 0.5), 1e-9);
    // The left and right edges have no length here, and the answer is 0 instead of a division by
    // zero.
    EXPECT_EQ(SheetLayout::shapeAspect({{0.5, 0.5}, {0.6, 0.5}, {0.6, 0.5}, {0.5, 0.5}}, QSizeF(100, 100)), 0);
    EXPECT_EQ(SheetLayout::read(QImage(), foreshortened).inkShare, 0);
}

TEST(SheetLayoutTest, BooksAndSidewaysPagesOfTheWideSetReadApart)
{
    // A fixed sample of the held-back set (the bench prints the whole table): the sheets as laid.
    for (int index = 0; index < 2; ++index) {
        const HeldBackScenes::SheetScene scene = HeldBackScenes::sheetScene(HeldBackScenes::Half::heldBack, index);
        ASSERT_FALSE(scene.image.isNull()) << "scripts/install-deps.sh installs the wallpapers";
        const SheetLayout::Reading reading = SheetLayout::read(scene.image, quadOf(scene.sheet));
        EXPECT_EQ(SheetLayout::kind(reading), scene.book ? SheetLayout::Kind::spread : SheetLayout::Kind::singlePage)
            << scene.name.toStdString();
        if (scene.book) {
            // Must stop the test when empty, because the next line dereferences the optional.
            ASSERT_TRUE(reading.gutter.has_value()) << scene.name.toStdString();
            EXPECT_NEAR(*reading.gutter, 0.5, 0.03) << scene.name.toStdString();
        } else {
            EXPECT_TRUE(SheetLayout::linesRunDown(reading)) << scene.name.toStdString();
        }
    }
}

} // namespace SheetLayoutTestCases
