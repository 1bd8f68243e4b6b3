#include "Features/Enhancement/Annotation/AnnotationCanvasPainter.h"

#include "Core/Services/ImageTestFiles.h"
#include "Features/Enhancement/Annotation/AnnotationCanvasModel.h"
#include "Features/Enhancement/Annotation/AnnotationPicture.h"

#include <gtest/gtest.h>

namespace {

// How many pixels of two frames of one size differ by more than `tolerance` in some channel.
int canvasFramesApart(const QImage& a, const QImage& b, int tolerance)
{
    int apart = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int worst =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            apart += worst > tolerance ? 1 : 0;
        }
    return apart;
}

} // namespace

// While a layer is dragged only it is drawn afresh, between the kept pictures of the layers
// under and over it: each frame must match a whole redraw of the same layers.
TEST(AnnotationCanvasPainterTest, DragFramesMatchAWholeRedraw)
{
    AnnotationPicture picture(ImageTestFiles::noisyImage(1200, 800));
    picture.buildReducedCopies(256);
    const QColor red(255, 59, 48), blue(0, 122, 255);
    AnnotationCanvasModel canvas;
    canvas.setViewportSize({640, 480});
    AnnotationCanvasModel::Inputs inputs;
    inputs.imageSize = QSizeF(picture.size());
    inputs.imageID = 1;
    inputs.layers = {
        AnnotationLayer::mosaic(QRectF(0.1, 0.1, 0.3, 0.3)),
        AnnotationLayer::highlight({{0.2, 0.5}, {0.6, 0.55}}, red, 1),
        AnnotationLayer::rectangle(QRectF(0.4, 0.4, 0.2, 0.2), blue, 1), // the dragged one
        AnnotationLayer::text(QStringLiteral("注意此处 🙂"), {0.3, 0.35}, Qt::white),
        AnnotationLayer::magnifier({0.55, 0.45}, 0.1, 2, red),
        AnnotationLayer::transformed(AnnotationLayer::mosaic(QRectF(0.5, 0.6, 0.2, 0.2)), {{0, 0}, 1, 0.5})};
    inputs.selected = 2;
    inputs.mode = AnnotationCanvasMode::Edit;
    canvas.setCallbacks({{}, {}, [&](int index, const AnnotationLayer& layer) { inputs.layers[index] = layer; }, {}});
    canvas.update(inputs);
    canvas.zoomTo(1.5, {320, 240});

    AnnotationCanvasPainter dragging;
    QImage frame;
    const QPointF start = canvas.toViewport(canvas.handles().at(1).point); // the box's resize handle
    canvas.press(start, AnnotationCanvasModel::PressKind::Primary);
    for (int step = 1; step <= 3; ++step) {
        canvas.move(start + QPointF(15 * step, 10 * step));
        ASSERT_EQ(canvas.activeIndex(), 2);
        canvas.update(inputs); // as the screen answers each change
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(step * 10 + int(ratio));
            dragging.paint(frame, ratio, canvas, picture);
            // A painter that keeps nothing, over a model that is not dragging, draws it whole.
            AnnotationCanvasModel still;
            still.setViewportSize(canvas.viewportSize());
            still.update(inputs);
            still.zoomTo(1.5, {320, 240});
            ASSERT_EQ(still.contentOffset(), canvas.contentOffset());
            QImage whole;
            AnnotationCanvasPainter().paint(whole, ratio, still, picture);
            ASSERT_EQ(frame.size(), whole.size());
            // Glyph edges drawn over transparency blend a little differently from those drawn
            // over the picture; nothing else may differ.
            EXPECT_EQ(canvasFramesApart(frame, whole, 80), 0);
            EXPECT_LT(canvasFramesApart(frame, whole, 3), frame.width() * frame.height() / 250);
        }
    }
    canvas.release(start + QPointF(45, 30));
    EXPECT_EQ(canvas.activeIndex(), std::nullopt);
}
