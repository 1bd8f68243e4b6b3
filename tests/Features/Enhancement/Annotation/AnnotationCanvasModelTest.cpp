#include "Features/Enhancement/Annotation/AnnotationCanvasModel.h"

#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QColor kCanvasRed(255, 59, 48);

// A 1000 × 750 picture in a 1064 × 814 viewport: fitted at scale 1, so canvas points are
// picture units, and the picture starts 32 points in.
class AnnotationCanvasModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_model.setCallbacks({[this](std::optional<int> i) {
                                  m_calls << (i ? QStringLiteral("select %1").arg(*i) : QStringLiteral("select none"));
                              },
                              [this](QPointF p) { m_calls << QStringLiteral("add %1,%2").arg(p.x()).arg(p.y()); },
                              [this](int i, const AnnotationLayer& layer) {
                                  m_calls << QStringLiteral("change %1").arg(i);
                                  m_lastChange = layer;
                              },
                              [this] { m_calls << QStringLiteral("end"); }});
        m_model.setViewportSize({1064, 814});
        m_inputs.imageSize = {1000, 750};
        m_inputs.imageID = 1;
        m_model.update(m_inputs);
    }
    void setLayers(QList<AnnotationLayer> layers, std::optional<int> selected = std::nullopt,
                   AnnotationCanvasMode mode = AnnotationCanvasMode::Add)
    {
        m_inputs.layers = std::move(layers);
        m_inputs.selected = selected;
        m_inputs.mode = mode;
        m_model.update(m_inputs);
    }
    // Gestures at canvas points.
    void click(const QPointF& canvas)
    {
        const QPointF at = m_model.toViewport(canvas);
        m_model.press(at, AnnotationCanvasModel::PressKind::Primary);
        m_model.release(at);
    }
    void drag(const QPointF& from, const QList<QPointF>& through)
    {
        m_model.press(m_model.toViewport(from), AnnotationCanvasModel::PressKind::Primary);
        for (const QPointF& p : through)
            m_model.move(m_model.toViewport(p));
        m_model.release(m_model.toViewport(through.last()));
    }
    AnnotationTransform lastTransform() const
    {
        return m_lastChange ? m_lastChange->transform() : AnnotationTransform{};
    }

    AnnotationCanvasModel m_model;
    AnnotationCanvasModel::Inputs m_inputs;
    QStringList m_calls;
    std::optional<AnnotationLayer> m_lastChange;
};

// A 200 × 150 box at (400, 300), centre (500, 375).
AnnotationLayer canvasBox()
{
    return AnnotationLayer::rectangle(QRectF(0.4, 0.4, 0.2, 0.2), kCanvasRed, 1);
}

} // namespace

TEST_F(AnnotationCanvasModelTest, FitsThePictureWithMarginsAndCentresIt)
{
    EXPECT_EQ(m_model.fittedSize(), QSizeF(1000, 750));
    EXPECT_EQ(m_model.canvasRect(), QRectF(32, 32, 1000, 750));
    // A wider viewport centres the picture.
    m_model.setViewportSize({1264, 814});
    EXPECT_EQ(m_model.canvasRect(), QRectF(132, 32, 1000, 750));
    // A smaller one scales it down to fit, aspect kept.
    m_model.setViewportSize({564, 814});
    EXPECT_EQ(m_model.fittedSize(), QSizeF(500, 375));
    EXPECT_DOUBLE_EQ(m_model.canvasRect().y(), (814 - 375) / 2.0);
}

TEST_F(AnnotationCanvasModelTest, ClicksSelectAddOrDeselectByMode)
{
    setLayers({canvasBox()});
    click({500, 375});
    click({500, 100});
    click({-20, 100}); // the margin around the picture
    EXPECT_EQ(m_calls, (QStringList{"select 0", "add 0.5,0.133333", "select none"}));

    m_calls.clear();
    setLayers({canvasBox()}, std::nullopt, AnnotationCanvasMode::Edit);
    click({500, 100});
    click({500, 375});
    EXPECT_EQ(m_calls, (QStringList{"select none", "select 0"}));

    // Move mode: clicks and one-button drags on layers change nothing and scroll instead.
    m_calls.clear();
    setLayers({canvasBox()}, 0, AnnotationCanvasMode::Move);
    click({500, 375});
    drag({500, 375}, {{520, 375}, {600, 400}});
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_TRUE(m_model.handles().isEmpty());
    EXPECT_TRUE(m_model.selectionOutline().isEmpty());
}

TEST_F(AnnotationCanvasModelTest, HitsTheTopmostLayerWithinFourteenScreenPoints)
{
    const AnnotationLayer under = AnnotationLayer::rectangle(QRectF(0.3, 0.3, 0.4, 0.4), kCanvasRed, 1);
    setLayers({under, canvasBox()});
    EXPECT_EQ(m_model.hit({500, 375}), 1);
    EXPECT_EQ(m_model.hit({320, 250}), 0);
    for (const double zoom : {1.0, 4.0}) {
        SCOPED_TRACE(zoom);
        m_model.zoomTo(zoom, {0, 0});
        setLayers({canvasBox()});
        EXPECT_EQ(m_model.hit({400 - 10 / zoom, 375}), 0);
        EXPECT_EQ(m_model.hit({400 - 20 / zoom, 375}), std::nullopt);
        // Scaled twice: the margin is still 14 screen points around the shown box (300…700).
        setLayers({AnnotationLayer::transformed(canvasBox(), {{0, 0}, 2, 0})});
        EXPECT_EQ(m_model.hit({300 - 10 / zoom, 375}), 0);
        EXPECT_EQ(m_model.hit({300 - 20 / zoom, 375}), std::nullopt);
    }
    // Turned 45°: a corner of the axis-aligned box lies far from the turned rectangle.
    m_model.zoomTo(1, {0, 0});
    const AnnotationLayer turned = AnnotationLayer::transformed(canvasBox(), {{0, 0}, 1, M_PI / 4});
    setLayers({turned});
    const QRectF box = turned.pixelBounds({1000, 750});
    EXPECT_EQ(m_model.hit(box.topLeft() + QPointF(5, 5)), std::nullopt);
    EXPECT_EQ(m_model.hit(box.center()), 0);
}

TEST_F(AnnotationCanvasModelTest, HandlesArePickedWithinTwentyTwoScreenPoints)
{
    const AnnotationLayer arrow = AnnotationLayer::arrow({0.2, 0.5}, {0.6, 0.5}, kCanvasRed, 1);
    setLayers({arrow}, 0);
    const QList<AnnotationCanvasModel::HandlePoint> handles = m_model.handles();
    ASSERT_EQ(handles.size(), 4);
    // Arrow 200…600 at y 375, grown by its line width 7.14: rotate 28 above the top's middle.
    EXPECT_NEAR(handles[0].point.x(), 400, 1e-9);
    EXPECT_NEAR(handles[0].point.y(), 375 - 1000 / 140.0 - 28, 1e-9);
    EXPECT_NEAR(handles[1].point.x(), 600 + 1000 / 140.0 + 18.2, 1e-9);
    EXPECT_EQ(handles[2].point, QPointF(200, 375));
    EXPECT_EQ(handles[3].point, QPointF(600, 375));
    for (const double zoom : {1.0, 4.0}) {
        SCOPED_TRACE(zoom);
        m_model.zoomTo(zoom, {0, 0});
        // At zoom 4 the handles stand 28 screen points off, a quarter of that on the canvas.
        const QPointF rotate = m_model.handles()[0].point;
        EXPECT_EQ(m_model.handle(rotate + QPointF(22 / zoom, 0)), AnnotationCanvasModel::Handle::Rotate);
        EXPECT_EQ(m_model.handle(rotate + QPointF(0, -23 / zoom)), std::nullopt);
    }
    // Nothing selected, or move mode: no handles.
    setLayers({arrow});
    EXPECT_TRUE(m_model.handles().isEmpty());
}

TEST_F(AnnotationCanvasModelTest, DragsMoveTurnAndScaleFromWhereTheyStarted)
{
    const QPointF centre(500, 375);
    // Move: the centre follows, but stops at the picture's edge; the other axis still follows.
    setLayers({canvasBox()}, 0);
    drag(centre, {{520, 380}, {1400, 400}});
    EXPECT_NEAR(lastTransform().translation.x(), 500 / 1000.0, 1e-9);
    EXPECT_NEAR(lastTransform().translation.y(), 25 / 750.0, 1e-9);
    // Every step starts again from the layer as the drag found it: back to the start is home.
    setLayers({canvasBox()}, 0);
    drag(centre, {{700, 500}, {520, 375}, centre});
    EXPECT_NEAR(lastTransform().translation.x(), 0, 1e-9);
    EXPECT_NEAR(lastTransform().translation.y(), 0, 1e-9);

    // Resize: twice as far from the centre doubles the scale; always within 0.15…5.
    const AnnotationLayer scaled = AnnotationLayer::transformed(canvasBox(), {{0, 0}, 1.5, 0});
    const auto resizeBy = [&](double factor) {
        setLayers({scaled}, 0);
        const QPointF grip = m_model.handles()[1].point;
        drag(grip, {centre + (grip - centre) * factor});
        return lastTransform().scale;
    };
    EXPECT_NEAR(resizeBy(2), 3, 1e-9);
    EXPECT_DOUBLE_EQ(resizeBy(10), 5);
    EXPECT_DOUBLE_EQ(resizeBy(0.02), 0.15);

    // Rotate: a quarter turn clockwise about the centre adds π/2 to a rotation already two
    // turns round, which is never wrapped.
    setLayers({AnnotationLayer::transformed(canvasBox(), {{0, 0}, 1, 4 * M_PI})}, 0);
    const QPointF rotate = m_model.handles()[0].point; // straight above the centre
    const double radius = centre.y() - rotate.y();
    drag(rotate,
         {centre + QPointF(radius * std::sin(M_PI / 4), -radius * std::cos(M_PI / 4)), centre + QPointF(radius, 0)});
    EXPECT_NEAR(lastTransform().rotation, 4 * M_PI + M_PI / 2, 1e-9);
}

TEST_F(AnnotationCanvasModelTest, ResizingFromNearTheCentreStartsFromOneUnit)
{
    // A 100 × 75 picture is drawn ten times larger: at zoom 8 the resize handle lies a fraction
    // of a picture unit from a small badge's centre.
    m_inputs.imageSize = {100, 75};
    ++m_inputs.imageID;
    setLayers({AnnotationLayer::highlight({{0.5, 0.5}}, kCanvasRed, 0.01)}, 0);
    m_model.zoomTo(8, m_model.toViewport({500, 375}));
    const QPointF grip = m_model.handles()[1].point;
    const double startReach = std::hypot(grip.x() - 500, grip.y() - 375) / 10;
    ASSERT_LT(startReach, 1);
    const QPointF target = grip + QPointF(40, 0);
    drag(grip, {target});
    EXPECT_NEAR(lastTransform().scale, std::hypot(target.x() - 500, target.y() - 375) / 10, 1e-9);
}

TEST_F(AnnotationCanvasModelTest, DraggingAnArrowEndMakesItPlainWhereItWasShown)
{
    // A moved, turned arrow at scale 2: its ends are shown away from where they are stored.
    const AnnotationLayer arrow = AnnotationLayer::arrow({0.4, 0.5}, {0.6, 0.5}, kCanvasRed, 1);
    const AnnotationLayer shown = AnnotationLayer::transformed(arrow, {{0.1, 0}, 2, M_PI / 2});
    setLayers({shown}, 0);
    const QList<AnnotationCanvasModel::HandlePoint> handles = m_model.handles();
    ASSERT_EQ(handles.size(), 4);
    const QPointF end = handles[3].point;
    drag(handles[2].point, {handles[2].point + QPointF(30, 0), QPointF(100, 100)});
    ASSERT_TRUE(m_lastChange);
    ASSERT_EQ(m_lastChange->kind(), AnnotationLayer::Kind::Arrow);
    const auto* plain = m_lastChange->as<AnnotationLayer::Arrow>();
    EXPECT_NEAR(plain->start.x(), 0.1, 1e-9);
    EXPECT_NEAR(plain->end.x(), end.x() / 1000, 1e-9);
    EXPECT_NEAR(plain->end.y(), end.y() / 750, 1e-9);
    EXPECT_DOUBLE_EQ(plain->strokeScale, 2);
}

TEST_F(AnnotationCanvasModelTest, EveryDragSelectsChangesAndEndsOnce)
{
    setLayers({canvasBox(), AnnotationLayer::mosaic(QRectF(0.45, 0.45, 0.1, 0.1))}, 0);
    // A drag from the selected layer's handle edits it even where another layer lies on top.
    const QPointF resize = m_model.handles()[1].point;
    setLayers({canvasBox(),
               AnnotationLayer::transformed(AnnotationLayer::mosaic(QRectF(0.5, 0.5, 0.2, 0.2)), {{0.03, 0.03}, 1, 0})},
              0);
    ASSERT_EQ(m_model.hit(resize), 1);
    drag(resize, {resize + QPointF(10, 10), resize + QPointF(20, 20)});
    EXPECT_EQ(m_calls, (QStringList{"select 0", "change 0", "change 0", "change 0", "end"}));

    // Fewer than four points of movement is a click, not a drag.
    m_calls.clear();
    drag({500, 375}, {{502, 376}});
    EXPECT_EQ(m_calls, (QStringList{"select 0"}));

    // A drag from empty picture changes nothing.
    m_calls.clear();
    drag({100, 100}, {{200, 200}, {300, 300}});
    EXPECT_TRUE(m_calls.isEmpty());

    // A zoom during a drag ends it at once; the button's further movement changes nothing.
    m_calls.clear();
    m_model.press(m_model.toViewport({450, 350}), AnnotationCanvasModel::PressKind::Primary);
    m_model.move(m_model.toViewport({470, 360}));
    m_model.zoomBy(1.5, {300, 300});
    m_model.move({600, 600});
    m_model.release({620, 600});
    EXPECT_EQ(m_calls, (QStringList{"select 0", "change 0", "end"}));

    // Zooming and scrolling alone call nothing.
    m_calls.clear();
    m_model.zoomBy(2, {100, 100});
    m_model.scrollBy({50, 80});
    m_model.press({500, 500}, AnnotationCanvasModel::PressKind::Pan);
    m_model.move({400, 420});
    m_model.release({400, 420});
    EXPECT_TRUE(m_calls.isEmpty());
}

TEST_F(AnnotationCanvasModelTest, ZoomStaysWithinOneToEightAboutThePointer)
{
    const QPointF anchor(300, 200);
    const QPointF under = m_model.toCanvas(anchor);
    m_model.zoomBy(3, anchor);
    EXPECT_DOUBLE_EQ(m_model.zoom(), 3);
    EXPECT_NEAR(m_model.toCanvas(anchor).x(), under.x(), 1e-9);
    EXPECT_NEAR(m_model.toCanvas(anchor).y(), under.y(), 1e-9);
    m_model.zoomBy(100, anchor);
    EXPECT_DOUBLE_EQ(m_model.zoom(), 8);
    m_model.zoomBy(0.001, anchor);
    EXPECT_DOUBLE_EQ(m_model.zoom(), 1);
    // Zoomed in, the picture scrolls with a 32-point margin.
    m_model.zoomTo(2, {0, 0});
    m_model.scrollTo({-1000, -1000});
    EXPECT_EQ(m_model.contentOffset(), QPointF(-32, -32));
    m_model.scrollTo({5000, 5000});
    EXPECT_EQ(m_model.contentOffset(), QPointF(2000 + 32 - 1064, 1500 + 32 - 814));
}

TEST_F(AnnotationCanvasModelTest, ResetsNewPicturesAndViewportChangesFitAgain)
{
    setLayers({canvasBox()}, 0);
    m_model.zoomTo(4, {500, 400});
    // The same reset counter with new layers keeps zoom and place.
    const QPointF offset = m_model.contentOffset();
    setLayers({canvasBox(), canvasBox()}, 1);
    EXPECT_EQ(m_model.zoom(), 4);
    EXPECT_EQ(m_model.contentOffset(), offset);
    // A new counter: zoom 1, back at the start.
    ++m_inputs.resetID;
    m_model.update(m_inputs);
    EXPECT_EQ(m_model.zoom(), 1);
    EXPECT_EQ(m_model.contentOffset(), QPointF(-32, -32));

    // A new picture object ends a running drag and fits again; a viewport change that changes
    // the fitted size does too.
    for (int step = 0; step < 2; ++step) {
        m_calls.clear();
        m_model.zoomTo(2, {0, 0});
        m_model.press(m_model.toViewport({500, 375}), AnnotationCanvasModel::PressKind::Primary);
        m_model.move(m_model.toViewport({530, 375}));
        if (step == 0) {
            ++m_inputs.imageID;
            m_model.update(m_inputs);
        } else {
            m_model.setViewportSize({900, 700});
        }
        EXPECT_EQ(m_calls.last(), u"end");
        EXPECT_EQ(m_model.zoom(), 1);
        m_model.release({0, 0});
    }
}

TEST_F(AnnotationCanvasModelTest, SpeaksZoomLayersAndTheSelection)
{
    TestEnvironment::useLanguage(QStringLiteral("en"));
    setLayers({canvasBox(), AnnotationLayer::transformed(canvasBox(), {{0.1234, -0.0987}, 1.5, M_PI / 3})});
    m_model.zoomTo(2.5, {0, 0});
    EXPECT_EQ(m_model.accessibilityValue(), u"Zoom 250%, layers: 2, selected 0, rotation 0°, scale 100%, position 0,0");
    setLayers(m_inputs.layers, 1);
    EXPECT_EQ(m_model.accessibilityValue(),
              u"Zoom 250%, layers: 2, selected 2, rotation 59°, scale 150%, position 62,40");
}
