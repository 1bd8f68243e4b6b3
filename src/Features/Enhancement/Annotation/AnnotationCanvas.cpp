/*
 * Connects Qt's scroll area to the annotation canvas model. Screen state flows in through
 * pushScreenState(), and pointer, wheel, key and gesture events become calls on the model in
 * viewport coordinates. The model reports selections, additions and edits back to the screen
 * through callbacks, and its changed signal brings the scroll bars, cursor, accessible text and
 * picture up to date. Scroll bars and model both carry the offset, so a flag stops one from
 * echoing the other.
 */
#include "Features/Enhancement/Annotation/AnnotationCanvas.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Annotation/AnnotationCanvasPainter.h"
#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"
#include "Shared/AppTheme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {
// One wheel notch with Ctrl held zooms by this factor.
constexpr double kCanvasWheelZoomStep = 1.1;
// One wheel notch without Ctrl scrolls this many points.
constexpr double kCanvasWheelScrollStep = 40;
constexpr double kCanvasCornerRadius = 16;
} // namespace

AnnotationCanvas::AnnotationCanvas(ImageAnnotationModel* screen, QWidget* parent)
    : QAbstractScrollArea(parent), m_screen(screen), m_canvas(new AnnotationCanvasModel(this))
{
    setObjectName(QStringLiteral("annotation-canvas"));
    setAccessibleName(AppLocalization::string(QStringLiteral("图片标注画布")));
    setFrameShape(QFrame::NoFrame);
    // The canvas has to take the keyboard focus for the Space key to reach it.
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt no longer clears the viewport, so paintEvent() has to fill every pixel, the corners
    // outside the rounded card included.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    // The callbacks hold a guarded pointer, which turns null when the screen's model is destroyed,
    // so a late callback does nothing.
    QPointer<ImageAnnotationModel> model(m_screen);
    m_canvas->setCallbacks({[model](std::optional<int> index) {
                                if (model)
                                    model->canvasSelected(index);
                            },
                            [model](QPointF point) {
                                if (model)
                                    model->addLayer(point);
                            },
                            [model](int index, const AnnotationLayer& layer) {
                                if (model)
                                    model->canvasChanged(index, layer);
                            },
                            [model] {
                                if (model)
                                    model->canvasEnded();
                            }});
    // Connected before the first push below, so that its change already sets the scroll bars and
    // the cursor.
    connect(m_canvas, &AnnotationCanvasModel::changed, this, &AnnotationCanvas::canvasChanged);
    connect(m_screen, &ImageAnnotationModel::stateChanged, this, &AnnotationCanvas::pushScreenState);
    pushScreenState();
}

// Hands over a full snapshot each time. The model compares it with what it has and signals only on
// a difference, which keeps the round trip from callback to state change to push from going on for
// ever.
void AnnotationCanvas::pushScreenState()
{
    const ImageAnnotationModel::State& s = m_screen->state();
    AnnotationCanvasModel::Inputs inputs;
    inputs.imageSize = QSizeF(s.preview.size());
    inputs.imageID = s.previewID;
    inputs.layers = s.history.layers;
    inputs.selected = s.selectedLayerIndex;
    inputs.mode = s.canvasMode;
    inputs.resetID = s.canvasResetID;
    m_canvas->update(inputs);
}

void AnnotationCanvas::canvasChanged()
{
    // The scroll bars are hidden but carry the offset, so keyboard scrolling and tests see it.
    m_syncingBars = true;
    // The bars hold whole numbers, so the range is rounded outwards: limits of -12.5 and 40.2
    // become -13 and 41. The model clamps again when a bar is moved to such an end.
    const QPointF low = m_canvas->minimumOffset(), high = m_canvas->maximumOffset();
    horizontalScrollBar()->setRange(int(std::floor(low.x())), int(std::ceil(high.x())));
    verticalScrollBar()->setRange(int(std::floor(low.y())), int(std::ceil(high.y())));
    horizontalScrollBar()->setValue(int(std::lround(m_canvas->contentOffset().x())));
    verticalScrollBar()->setValue(int(std::lround(m_canvas->contentOffset().y())));
    m_syncingBars = false;
    setAccessibleDescription(m_canvas->accessibilityValue());
    updateCursor();
    viewport()->update();
}

// Reached when a bar moves. While canvasChanged() sets the bars this must do nothing, or the
// rounded value would go back to the model: an offset of 10.4 would become 10.
void AnnotationCanvas::scrollContentsBy(int, int)
{
    if (m_syncingBars)
        return;
    m_canvas->scrollTo(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

void AnnotationCanvas::updateCursor()
{
    const bool pans = m_spaceHeld || m_canvas->mode() == AnnotationCanvasMode::Move;
    viewport()->setCursor(pans ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void AnnotationCanvas::paintEvent(QPaintEvent*)
{
    // The content is rendered into a picture of its own first, so that the rounded clip below cuts
    // all of it at once.
    m_painter.paint(m_frame, devicePixelRatioF(), *m_canvas, m_screen->state().preview);
    // The canvas is a rounded card with a faint outline on the page.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(viewport()->rect(), AppTheme::canvas());
    QPainterPath card;
    // Half a point inwards, so the outline, 1 wide and centred on the path, covers 0 to 1 at the
    // left edge instead of losing half its width.
    card.addRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCanvasCornerRadius,
                        kCanvasCornerRadius);
    painter.setClipPath(card);
    painter.drawImage(QPointF(0, 0), m_frame);
    // The clip follows the middle of the outline and would cut off its outer half.
    painter.setClipping(false);
    painter.setPen(QPen(AppTheme::ink(), 1));
    painter.setOpacity(0.12);
    painter.drawPath(card);
}

void AnnotationCanvas::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_canvas->setViewportSize(QSizeF(viewport()->size()));
}

void AnnotationCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // The kind is fixed at the press: letting go of Space during the drag does not turn the pan
    // into an edit. A plain left press goes on as Primary, and the model decides by its mode what
    // it does.
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && m_spaceHeld)) {
        m_canvas->press(event->position(), AnnotationCanvasModel::PressKind::Pan);
        viewport()->setCursor(Qt::ClosedHandCursor);
    } else if (event->button() == Qt::LeftButton) {
        m_canvas->press(event->position(), AnnotationCanvasModel::PressKind::Primary);
    }
    event->accept();
}

void AnnotationCanvas::mouseMoveEvent(QMouseEvent* event)
{
    m_canvas->move(event->position());
    event->accept();
}

void AnnotationCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    m_canvas->release(event->position());
    updateCursor();
    event->accept();
}

void AnnotationCanvas::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // A notch is 120 units, so one notch up multiplies the zoom by 1.1, one down divides by
        // it, and half a notch gives about 1.05. Opposite turns cancel out exactly but for
        // rounding and the zoom limits.
        m_canvas->zoomBy(std::pow(kCanvasWheelZoomStep, event->angleDelta().y() / 120.0), event->position());
    } else if (!event->pixelDelta().isNull()) {
        m_canvas->scrollBy(-QPointF(event->pixelDelta()));
    } else {
        // The sign flips because a larger offset shows content further down: a notch down, -120,
        // adds 40 to the offset. Devices that report pixel distances are followed one to one
        // above.
        m_canvas->scrollBy(-QPointF(event->angleDelta()) / 120.0 * kCanvasWheelScrollStep);
    }
    event->accept();
}

bool AnnotationCanvas::followSpace(QKeyEvent* event, bool held)
{
    if (event->key() != Qt::Key_Space)
        return false;
    // Repeats are accepted but leave the flag alone, because a held key can also send repeated
    // releases, which would switch panning off and on.
    if (!event->isAutoRepeat()) {
        m_spaceHeld = held;
        updateCursor();
    }
    event->accept();
    return true;
}

void AnnotationCanvas::keyPressEvent(QKeyEvent* event)
{
    if (!followSpace(event, true))
        QAbstractScrollArea::keyPressEvent(event);
}

void AnnotationCanvas::keyReleaseEvent(QKeyEvent* event)
{
    if (!followSpace(event, false))
        QAbstractScrollArea::keyReleaseEvent(event);
}

void AnnotationCanvas::focusOutEvent(QFocusEvent* event)
{
    // With the focus gone, the release of Space goes to another widget, and the flag would
    // otherwise stay set.
    m_spaceHeld = false;
    updateCursor();
    QAbstractScrollArea::focusOutEvent(event);
}

bool AnnotationCanvas::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is the change since the last event, so 0.05 enlarges by a factor
            // of 1.05.
            m_canvas->zoomBy(1 + gesture->value(), gesture->position());
            return true;
        }
    }
    // The base class passes the viewport's other events on to the paint, resize, mouse and wheel
    // handlers above, so they must still get there.
    return QAbstractScrollArea::viewportEvent(event);
}
