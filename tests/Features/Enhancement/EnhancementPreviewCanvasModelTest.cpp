/*
 * Drives the preview canvas state through pinches, drags, double taps and compare touches, and
 * checks zoom, pan and the compare flags. Pinch and pan come as changes followed by an end call;
 * the end is where a scale near 1 snaps and where a drag's offset becomes the base of the next
 * one. Badge touches are told apart as tap or hold by a clock the fixture moves by hand, so no
 * test waits in real time.
 */
#include "Features/Enhancement/EnhancementPreviewCanvasModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class EnhancementPreviewCanvasModelTest : public ::testing::Test {
protected:
    const EnhancementPreviewCanvasModel::State& s() const { return m_canvas.state(); }
    // One whole badge touch of the given length: only m_now moves between the begin and end calls.
    void badge(qint64 heldMs)
    {
        m_canvas.badgeTouchBegan();
        m_now += heldMs;
        m_canvas.badgeTouchEnded();
    }

    qint64 m_now = 1000;
    // The clock reads m_now at each call, so adding to it makes time pass for the canvas.
    EnhancementPreviewCanvasModel m_canvas{[this] { return m_now; }};
};

TEST_F(EnhancementPreviewCanvasModelTest, PinchClampsSnapsInsideTheDeadZoneAndReplacesTheScale)
{
    // 1.03 is shown during the pinch but falls back to 1 at its end, 1.06 lies outside the dead
    // zone and stays, and 0.8 and 5 stop at the limits 1 and 4.
    const struct {
        double factor;
        double shown; // while the pinch goes on
        double after; // once it ends
    } cases[] = {{0.8, 1, 1}, {1.03, 1.03, 1}, {1.06, 1.06, 1.06}, {5, 4, 4}, {2.2, 2.2, 2.2}};
    for (const auto& c : cases) {
        m_canvas.resetZoom();
        m_canvas.pinchChanged(c.factor);
        EXPECT_DOUBLE_EQ(s().zoomScale, c.shown) << c.factor;
        m_canvas.pinchEnded();
        EXPECT_DOUBLE_EQ(s().zoomScale, c.after) << c.factor;
    }
    EXPECT_EQ(m_canvas.zoomPercent(), 220);
    // A new pinch at 2.2× follows its own factor from about 1×; ending in the dead zone also
    // drops the pan.
    m_canvas.panChanged({30, 40});
    m_canvas.panEnded();
    m_canvas.pinchChanged(1.02);
    // The factor replaces the scale; multiplying would give 2.2 × 1.02 = 2.244.
    EXPECT_DOUBLE_EQ(s().zoomScale, 1.02);
    m_canvas.pinchEnded();
    EXPECT_EQ(s().panOffset, QSizeF(0, 0));
    EXPECT_EQ(s().lastPanOffset, QSizeF(0, 0));
    m_canvas.pinchChanged(1.06);
    m_canvas.pinchEnded();
    EXPECT_EQ(m_canvas.zoomPercent(), 106);
}

TEST_F(EnhancementPreviewCanvasModelTest, PanMovesOnlyWhenZoomedAndContinuesFromTheLastDrag)
{
    // At scale 1 this drag is dropped; if it counted, the final offset would be (90, 45).
    m_canvas.panChanged({50, 20});
    m_canvas.panEnded();
    EXPECT_EQ(s().panOffset, QSizeF(0, 0));
    m_canvas.pinchChanged(2);
    m_canvas.panChanged({50, 20});
    m_canvas.panEnded();
    m_canvas.panChanged({-10, 5});
    // (50, 20) from the ended drag plus (-10, 5) from the one under way.
    EXPECT_EQ(s().panOffset, QSizeF(40, 25));
}

TEST_F(EnhancementPreviewCanvasModelTest, DoubleTapZoomsInAtOrBelowItsThresholdAndBackAbove)
{
    const struct {
        double before;
        double after;
    } cases[] = {{1, 2.2}, {1.2, 2.2}, {1.21, 1}, {1.5, 1}, {2.2, 1}};
    for (const auto& c : cases) {
        m_canvas.resetZoom();
        m_canvas.pinchChanged(c.before);
        m_canvas.panChanged({12, 8});
        m_canvas.doubleTap();
        EXPECT_DOUBLE_EQ(s().zoomScale, c.after) << c.before;
        // Zooming in keeps the offsets; zooming out clears them.
        const QSizeF kept = c.before > EnhancementPreviewCanvasModel::zoomDeadZone ? QSizeF(12, 8) : QSizeF(0, 0);
        // For a start at 1 the pan was never taken up, so there is nothing to keep.
        EXPECT_EQ(s().panOffset, c.after == 1 ? QSizeF(0, 0) : kept) << c.before;
    }
}

TEST_F(EnhancementPreviewCanvasModelTest, CompareFollowsTheTableOfPressesAndBadgeTouches)
{
    // Each step: an event, then the two flags (pressing, locked).
    enum class E { PressDown, PressUp, BadgeTap, BadgeHold, BadgeDownOnly, BadgeUpAfter100 };
    // The steps share one canvas, so each row begins in the state the row above left; moving a row
    // changes what follows.
    const struct {
        E event;
        bool pressing;
        bool locked;
    } steps[] = {
        {E::PressDown, true, false},        {E::PressUp, false, false},        // idle → pressing → idle
        {E::BadgeDownOnly, true, false},    {E::BadgeUpAfter100, false, true}, // a tap locks
        {E::PressDown, true, true},         {E::PressUp, false, true},         // presses while locked keep it
        {E::BadgeDownOnly, false, true},                                       // touch-down while locked: no change
        {E::BadgeUpAfter100, false, false},                                    // the release of a tap unlocks
        {E::BadgeTap, false, true},         {E::BadgeHold, false, false},      // a hold clears the lock
        {E::BadgeHold, false, false},
    };
    for (const auto& step : steps) {
        switch (step.event) {
        case E::PressDown:
            m_canvas.canvasPressChanged(true);
            break;
        case E::PressUp:
            m_canvas.canvasPressChanged(false);
            break;
        case E::BadgeTap:
            // 249 and 250 ms sit on either side of the limit between a tap and a hold.
            badge(249);
            break;
        case E::BadgeHold:
            badge(250);
            break;
        case E::BadgeDownOnly:
            m_canvas.badgeTouchBegan();
            break;
        case E::BadgeUpAfter100:
            m_now += 100;
            m_canvas.badgeTouchEnded();
            break;
        }
        EXPECT_EQ(s().isPressingToCompare, step.pressing) << int(&step - steps);
        EXPECT_EQ(s().isCompareLocked, step.locked) << int(&step - steps);
    }
    EXPECT_FALSE(s().badgeTouchStartTime.has_value());
}

TEST_F(EnhancementPreviewCanvasModelTest, LaterChangesOfOneBadgeTouchKeepItsStart)
{
    m_canvas.badgeTouchBegan();
    m_now += 200;
    m_canvas.badgeTouchBegan(); // the same touch moving
    m_now += 100;
    // Were the start reset by the second call, only 100 ms would count and the touch would lock
    // the comparison.
    m_canvas.badgeTouchEnded();
    // 300 ms from the first touch-down: a hold, not a tap.
    EXPECT_FALSE(s().isCompareLocked);
    EXPECT_FALSE(s().isPressingToCompare);
}

TEST_F(EnhancementPreviewCanvasModelTest, PressIsIgnoredWhileZoomedAndClearCompareDropsBothFlags)
{
    m_canvas.pinchChanged(1.2);
    m_canvas.canvasPressChanged(true);
    EXPECT_FALSE(s().isPressingToCompare);
    m_canvas.resetZoom();
    // This tap locks the comparison and the press after it adds the second flag, so clearing has
    // both to drop.
    badge(10);
    m_canvas.canvasPressChanged(true);
    ASSERT_TRUE(s().isCompareLocked && s().isPressingToCompare);
    m_canvas.clearCompare();
    EXPECT_FALSE(m_canvas.isComparing());
}

} // namespace
