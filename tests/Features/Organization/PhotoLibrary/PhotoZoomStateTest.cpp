/*
 * Checks how pinch and drag gestures turn into the zoom and pan of a photo page. A gesture is a
 * run of changed calls, which move the live values, closed by an ended call, which copies them
 * into the settled values that the next gesture builds on. Two helpers play a whole gesture with a
 * single change, while tests that look at the state in mid-gesture call the steps themselves.
 */
#include "Features/Organization/PhotoLibrary/PhotoZoomState.h"

#include <gtest/gtest.h>

namespace {
void pinch(PhotoZoomState& state, double magnification)
{
    state.pinchChanged(magnification);
    state.pinchEnded();
}

void drag(PhotoZoomState& state, QPointF translation)
{
    state.dragChanged(translation);
    state.dragEnded();
}
} // namespace

TEST(PhotoZoomStateTest, FreshPageIgnoresDragsAtTheFittedSize)
{
    PhotoZoomState state;
    EXPECT_EQ(state.zoom(), 1.0);
    EXPECT_EQ(state.pan(), QPointF());
    // This translation is 250 points long, far beyond the drag minimum, so it is the fitted size
    // that holds the pan at zero.
    drag(state, {200, -150});
    EXPECT_EQ(state.pan(), QPointF());
    EXPECT_EQ(state.settledPan(), QPointF());
}

TEST(PhotoZoomStateTest, PinchesClampAndBuildOnTheLastSettledZoom)
{
    PhotoZoomState state;
    state.pinchChanged(8);
    EXPECT_EQ(state.zoom(), 5.0);
    EXPECT_FALSE(state.pinchEnded());
    EXPECT_EQ(state.settledZoom(), 5.0);

    state.reset();
    pinch(state, 2);
    // The factor applies to the settled zoom, not to the fitted size: 2.0 * 1.5 = 3.0.
    state.pinchChanged(1.5);
    EXPECT_EQ(state.zoom(), 3.0);
    EXPECT_EQ(state.settledZoom(), 2.0); // unchanged until the pinch ends
    state.pinchEnded();
    EXPECT_EQ(state.settledZoom(), 3.0);

    // A change smaller than the minimum step does not start a pinch.
    PhotoZoomState still;
    still.pinchChanged(1.005);
    EXPECT_EQ(still.zoom(), 1.0);
    EXPECT_FALSE(still.isPinching());
}

TEST(PhotoZoomStateTest, PinchNarrowedBelowFittedSizeKeepsPanUntilReleaseThenResets)
{
    PhotoZoomState state;
    pinch(state, 2);
    drag(state, {30, 12});
    ASSERT_EQ(state.pan(), QPointF(30, 12));

    // 2.0 * 0.4 = 0.8 is raised to 1.0, yet the pan must wait for the release; pinchEnded()
    // returns true when it has reset the pan.
    state.pinchChanged(0.4);
    EXPECT_EQ(state.zoom(), 1.0);
    EXPECT_EQ(state.pan(), QPointF(30, 12));
    EXPECT_TRUE(state.pinchEnded());
    EXPECT_EQ(state.zoom(), 1.0);
    EXPECT_EQ(state.settledZoom(), 1.0);
    EXPECT_EQ(state.pan(), QPointF());
    EXPECT_EQ(state.settledPan(), QPointF());
}

TEST(PhotoZoomStateTest, PinchEndingAboveFittedSizeKeepsTheOffset)
{
    PhotoZoomState state;
    pinch(state, 2);
    drag(state, {-300, 40});
    // 2.0 * 0.6 = 1.2 stays above the fitted size, so the release keeps the pan.
    state.pinchChanged(0.6);
    EXPECT_FALSE(state.pinchEnded());
    EXPECT_DOUBLE_EQ(state.zoom(), 1.2);
    EXPECT_EQ(state.pan(), QPointF(-300, 40));
    EXPECT_EQ(state.settledPan(), QPointF(-300, 40));
}

TEST(PhotoZoomStateTest, DragAddsTranslationToTheSettledOffset)
{
    PhotoZoomState state;
    pinch(state, 2);
    drag(state, {10, 0});
    ASSERT_EQ(state.settledPan(), QPointF(10, 0));

    state.dragChanged({30, -20});
    EXPECT_EQ(state.pan(), QPointF(40, -20));
    EXPECT_EQ(state.settledPan(), QPointF(10, 0));
    state.dragEnded();
    EXPECT_EQ(state.settledPan(), QPointF(40, -20));

    // Once started, the translation counts in full, also when it comes back near the start.
    state.dragChanged({0, 12});
    // The first change, 12 points long, started the drag; this one is just 5 points long and still
    // counts: 40 + 3 and -20 + 4.
    state.dragChanged({3, 4});
    EXPECT_EQ(state.pan(), QPointF(43, -16));
    state.dragEnded();
}

TEST(PhotoZoomStateTest, DragShorterThanTenPointsDoesNothing)
{
    PhotoZoomState state;
    pinch(state, 3);
    state.dragChanged({6, 7}); // 9.2 points
    EXPECT_FALSE(state.isDragging());
    // Ending a drag that never started must not settle the ignored translation.
    state.dragEnded();
    EXPECT_EQ(state.pan(), QPointF());
    EXPECT_EQ(state.settledPan(), QPointF());
}

TEST(PhotoZoomStateTest, ResetFromAnyScaleReturnsEverythingToTheStart)
{
    PhotoZoomState state;
    pinch(state, 4);
    drag(state, {50, 50});
    state.reset();
    EXPECT_EQ(state.zoom(), 1.0);
    EXPECT_EQ(state.settledZoom(), 1.0);
    EXPECT_EQ(state.pan(), QPointF());
    EXPECT_EQ(state.settledPan(), QPointF());
}
