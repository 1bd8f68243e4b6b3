/*
 * Checks the arithmetic of a comparison slider from tables of widths and positions, including
 * widths of zero and infinity.
 */
#include "Features/Conversion/ComparisonSliderGeometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ComparisonSliderGeometry;

TEST(ComparisonSliderGeometry, DividerHandleAndDrags)
{
    struct Case {
        double width, position, divider, handle;
    };
    // At width 300 the handle stays within 14 and 286, though the divider goes on to 6 or 294. At
    // width 20 those limits cross and the lower one, 14, wins.
    for (const Case& c : {Case{300, 0.98, 294, 286}, Case{300, 0.5, 150, 150}, Case{300, 0.02, 6, 14},
                          Case{300, 1.0, 297.5, 286}, Case{0, 0.5, 0, 14}, Case{20, 0.5, 10, 14}}) {
        SCOPED_TRACE(std::to_string(c.width) + " at " + std::to_string(c.position));
        EXPECT_DOUBLE_EQ(dividerX(c.width, c.position), c.divider);
        EXPECT_DOUBLE_EQ(handleCenterX(c.width, c.position), c.handle);
    }

    struct Drag {
        double x, width, position;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // 3 / 300 is 0.01, raised to 0.02. With width 0, a positive x gives the upper limit.
    for (const Drag& d : {Drag{150, 300, 0.5}, Drag{-40, 300, 0.02}, Drag{400, 300, 0.98}, Drag{3, 300, 0.02},
                          Drag{10, 0, 0.98}, Drag{0, 0, 0.02}, Drag{-10, 0, 0.02}, Drag{10, inf, 0.02}}) {
        SCOPED_TRACE(std::to_string(d.x) + " in " + std::to_string(d.width));
        EXPECT_DOUBLE_EQ(positionForDrag(d.x, d.width), d.position);
    }

    EXPECT_FALSE(dragHasStarted({100, 50}, {109, 50}));
    // Distance counts, not either axis: 6 and 7 give about 9.2, below 10.
    EXPECT_FALSE(dragHasStarted({100, 50}, {106, 57})); // 9.2 px
    EXPECT_TRUE(dragHasStarted({100, 50}, {110, 50}));
}
