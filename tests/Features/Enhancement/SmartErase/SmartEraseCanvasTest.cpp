/*
 * Drives a shown canvas with synthetic mouse and wheel events and checks what it reports back. The
 * fixture plays the host: it keeps the mask and the brush width, and on each change signal it
 * stores the new value and returns the whole state through setState. Pointer events go to the
 * inner surface, while tools, history and the slider are reached through the canvas and its named
 * child widgets. Painted results are therefore read from mask and commits, not from the canvas.
 */
#include "Features/Enhancement/SmartErase/SmartEraseCanvas.h"

#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QApplication>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The canvas inside a host that owns the mask, as the screen does.
class SmartEraseCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        photo = QImage(400, 300, QImage::Format_RGB32);
        photo.fill(QColor(70, 130, 180));
        canvas.resize(600, 560);
        // Stores the mask before passing it back, so the setState call made inside the signal
        // carries the new strokes. commits lets a test tell a discarded stroke from a committed
        // one.
        QObject::connect(&canvas, &SmartEraseCanvas::maskChanged, [this](const SmartEraseMask& m) {
            mask = m;
            ++commits;
            canvas.setState(photo, 1, mask, width);
        });
        QObject::connect(&canvas, &SmartEraseCanvas::brushWidthChanged, [this](double w) {
            width = w;
            canvas.setState(photo, 1, mask, width);
        });
        canvas.setState(photo, 1, mask, width);
        canvas.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas, RealWait::ceilingMs));
    }

    SmartEraseSurface* surface() const { return canvas.surface(); }
    QPoint centre() const { return surface()->rect().center(); }
    QAbstractButton* button(const char* name) const
    {
        return canvas.findChild<QAbstractButton*>(QString::fromUtf8(name));
    }
    void drag(const QList<QPoint>& points)
    {
        QTest::mousePress(surface(), Qt::LeftButton, {}, points.first());
        for (const QPoint& p : points.mid(1))
            move(p);
        QTest::mouseRelease(surface(), Qt::LeftButton, {}, points.last());
    }
    void move(const QPoint& p)
    {
        // Built by hand so that LeftButton counts as held while no button caused the event, which
        // is how Qt describes a drag.
        QMouseEvent event(QEvent::MouseMove, p, surface()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(surface(), &event);
    }
    void wheel(const QPoint& at, Qt::KeyboardModifiers modifiers, int dy)
    {
        QWheelEvent event(at, surface()->mapToGlobal(at), QPoint(0, dy), QPoint(0, dy), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(surface(), &event);
    }

    QImage photo;
    SmartEraseMask mask;
    double width = 0.06;
    int commits = 0;
    // Declared last and so destroyed first, while the members its signal handlers write to still
    // exist.
    SmartEraseCanvas canvas;
};

} // namespace

TEST_F(SmartEraseCanvasTest, ATapPaintsADotWhoseWidthFollowsTheZoom)
{
    QTest::mouseClick(surface(), Qt::LeftButton, {}, centre());
    ASSERT_EQ(mask.strokes.size(), 1);
    EXPECT_EQ(mask.strokes[0].points.size(), 1);
    EXPECT_DOUBLE_EQ(mask.strokes[0].width, 0.06);
    EXPECT_FALSE(mask.strokes[0].isEraser);
    EXPECT_NEAR(mask.strokes[0].points[0].x, 0.5, 0.01);

    // A stroke's width is a share of the photo, so at zoom 3 the same brush covers a third as
    // much: 0.06 / 3 = 0.02.
    surface()->setZoom(3, centre());
    QTest::mouseClick(surface(), Qt::LeftButton, {}, centre());
    ASSERT_EQ(mask.strokes.size(), 2);
    EXPECT_NEAR(mask.strokes[1].width, 0.02, 1e-12);

    // A double click is two dots and does not zoom.
    const QPoint at = centre() + QPoint(10, 0);
    // Qt sends MouseButtonDblClick in place of the second press, so handling plain presses alone
    // would lose a dot. The two strokes so far plus these two make four.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, surface()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface(), &event);
    }
    EXPECT_EQ(mask.strokes.size(), 4);
    EXPECT_EQ(surface()->zoomText(), QStringLiteral("300%"));
}

TEST_F(SmartEraseCanvasTest, PressesOutsideThePhotoPaintNothingAndDragsAreClamped)
{
    const QPointF origin = surface()->contentOrigin();
    // Guards the x = 5 and x = 2 used below: with more than 20 px of margin, both lie left of the
    // photo.
    ASSERT_GT(origin.x(), 20); // a letterboxed photo
    QTest::mouseClick(surface(), Qt::LeftButton, {}, QPoint(5, centre().y()));
    drag({QPoint(5, centre().y()), centre()});
    EXPECT_EQ(commits, 0);

    canvas.setTool(SmartEraseTool::eraser);
    // The stroke starts inside, so it goes on past the left edge; x = 2 would map to a negative
    // share and is held at 0.0.
    drag({centre(), centre() - QPoint(100, 0), QPoint(2, centre().y())});
    ASSERT_EQ(mask.strokes.size(), 1);
    EXPECT_TRUE(mask.strokes[0].isEraser);
    EXPECT_EQ(mask.strokes[0].points.last().x, 0.0);
    for (const SmartEraseStroke::Point& p : mask.strokes[0].points)
        EXPECT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1);
}

TEST_F(SmartEraseCanvasTest, ScrollingOrZoomingDuringAStrokeDiscardsIt)
{
    // Runs once as a plain scroll and once as a Ctrl zoom. The move and release after the wheel
    // still belong to the left button, and they must neither revive the stroke nor commit it.
    for (Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        QTest::mousePress(surface(), Qt::LeftButton, {}, centre());
        move(centre() + QPoint(30, 0));
        EXPECT_TRUE(surface()->isDrawing());
        wheel(centre(), modifiers, 120);
        EXPECT_FALSE(surface()->isDrawing());
        move(centre() + QPoint(60, 0));
        QTest::mouseRelease(surface(), Qt::LeftButton, {}, centre() + QPoint(60, 0));
    }
    EXPECT_EQ(commits, 0);
    EXPECT_NE(surface()->zoomScale(), 1.0); // the Ctrl+wheel zoomed
}

TEST_F(SmartEraseCanvasTest, ZoomStopsAtOneAndSixAndResetShowsTheWholePhoto)
{
    surface()->setZoom(10, centre());
    EXPECT_EQ(surface()->zoomText(), QStringLiteral("600%"));
    EXPECT_EQ(surface()->accessibleDescription(), QStringLiteral("600%"));
    surface()->setZoom(0.2, centre());
    EXPECT_EQ(surface()->zoomText(), QStringLiteral("100%"));

    // At zoom 4 the photo is larger than the surface, which gives the move tool room to pan.
    surface()->setZoom(4, QPoint(0, 0));
    const QPointF zoomedOrigin = surface()->contentOrigin();
    // The move tool pans a zoomed photo and paints nothing.
    canvas.setTool(SmartEraseTool::move);
    EXPECT_FALSE(canvas.findChild<QSlider*>(QStringLiteral("智能消除笔刷"))->isEnabled());
    drag({centre(), centre() - QPoint(80, 40)});
    EXPECT_EQ(commits, 0);
    EXPECT_NE(surface()->contentOrigin(), zoomedOrigin);

    button("复位")->click();
    EXPECT_EQ(surface()->zoomScale(), 1.0);
    const QPointF origin = surface()->contentOrigin();
    // A centred photo has equal margins, so twice the origin plus the fitted size gives the
    // surface size, with 1 px for rounding.
    EXPECT_NEAR(origin.x() * 2 + surface()->fittedSize().width(), surface()->width(), 1);
    EXPECT_NEAR(origin.y() * 2 + surface()->fittedSize().height(), surface()->height(), 1);
    button("涂抹")->click();
    EXPECT_TRUE(canvas.findChild<QSlider*>(QStringLiteral("智能消除笔刷"))->isEnabled());
}

TEST_F(SmartEraseCanvasTest, HistoryButtonsFollowTheStacks)
{
    auto enabled = [this] {
        return QList<bool>{button("撤销")->isEnabled(), button("重做")->isEnabled(), button("清空蒙版")->isEnabled()};
    };
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false}));
    EXPECT_TRUE(button("复位")->isEnabled());
    drag({centre(), centre() + QPoint(40, 10)});
    drag({centre(), centre() - QPoint(40, 10)});
    EXPECT_EQ(enabled(), (QList<bool>{true, false, true}));
    button("撤销")->click();
    button("撤销")->click();
    EXPECT_EQ(enabled(), (QList<bool>{false, true, false})); // undone strokes alone: nothing to clear
    // Leaves one stroke to undo and one to redo, so the click that follows has a redo entry to
    // discard.
    button("重做")->click();
    EXPECT_EQ(mask.strokes.size(), 1);
    QTest::mouseClick(surface(), Qt::LeftButton, {}, centre());
    EXPECT_EQ(enabled(), (QList<bool>{true, false, true})); // a new stroke empties the redo stack
    // Leaves one stroke and one undone stroke, so clearing has to empty both stacks for the last
    // check to hold.
    button("撤销")->click();
    button("清空蒙版")->click();
    EXPECT_EQ(mask, SmartEraseMask{});
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false}));
}

TEST_F(SmartEraseCanvasTest, OverlayRepaintsOnlyForOtherStrokes)
{
    drag({centre(), centre() + QPoint(40, 10)});
    const int renders = surface()->overlayRenderCount();
    canvas.setState(photo, 1, mask, width);
    // The brush width matters to strokes still to come, so it must not cost a render; the undo
    // changes the strokes and costs exactly one.
    canvas.setState(photo, 1, mask, 0.1);
    EXPECT_EQ(surface()->overlayRenderCount(), renders);
    button("撤销")->click();
    EXPECT_EQ(surface()->overlayRenderCount(), renders + 1);
}

TEST_F(SmartEraseCanvasTest, LoupeStaysAwayFromThePointer)
{
    const QPointF origin = surface()->contentOrigin();
    const QPoint nearCorner = (origin + QPointF(10, 10)).toPoint();
    QTest::mousePress(surface(), Qt::LeftButton, {}, nearCorner);
    // The loupe is a 96 px square set 14 px from the edges, hence 110 = 96 + 14. A pointer near
    // the photo's top left sends it to the right corner, and one near the centre leaves it in the
    // left corner.
    EXPECT_EQ(surface()->loupeRect(), QRect(surface()->width() - 110, 14, 96, 96));
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, nearCorner);
    QTest::mousePress(surface(), Qt::LeftButton, {}, centre());
    move(centre() + QPoint(40, 30));
    EXPECT_EQ(surface()->loupeRect(), QRect(14, 14, 96, 96));
    saveScreenshot(&canvas, QStringLiteral("smart-erase-canvas-painting"));
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, centre() + QPoint(40, 30));
    EXPECT_TRUE(surface()->loupeRect().isNull());
}

TEST_F(SmartEraseCanvasTest, ADisabledCanvasTakesNoStrokesAndANewPhotoStartsAfresh)
{
    // Eraser and zoom 2 are set first so that the later brush and 1.0 prove a reset.
    canvas.setTool(SmartEraseTool::eraser);
    surface()->setZoom(2, centre());
    canvas.setEnabled(false);
    QTest::mouseClick(surface(), Qt::LeftButton, {}, centre());
    EXPECT_EQ(commits, 0);
    canvas.setEnabled(true);

    canvas.setState(photo.scaled(200, 300), 2, {}, width);
    EXPECT_EQ(canvas.tool(), SmartEraseTool::brush);
    EXPECT_EQ(surface()->zoomScale(), 1.0);
    // 0.18 × 180 = 32.4, whereas 0.01 × 180 would be 1.8; the expected 4 shows that thin brushes
    // are previewed at a minimum size.
    EXPECT_DOUBLE_EQ(SmartEraseCanvas::previewDiameter(0.01), 4);
    EXPECT_DOUBLE_EQ(SmartEraseCanvas::previewDiameter(0.18), 32.4);
}
