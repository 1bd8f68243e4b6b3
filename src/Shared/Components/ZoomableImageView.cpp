/*
 * Draws an image fitted to the view, then scaled by m_scale and moved by m_pan, the offset of the
 * picture's centre from the view's. Wheel, pinch and native zoom gestures end in setZoomScale with
 * the pointer or pinch centre as anchor, while a drag changes the pan directly. Zooms, drags and
 * resizes all finish with clampPan; resets skip it because a zero pan is within any limit.
 */
#include "Shared/Components/ZoomableImageView.h"

#include "Shared/ResultPreviewLayout.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QWheelEvent>

#include <cmath>

ZoomableImageView::ZoomableImageView(const QImage& image, QWidget* parent) : QWidget(parent), m_image(image)
{
    setObjectName(QStringLiteral("zoomable-image-view"));
    // Qt no longer clears the background, so paintEvent has to cover the whole widget; its black
    // fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
}

void ZoomableImageView::setImage(const QImage& image)
{
    // An equal key means the same shared pixels: the user's zoom and pan are then kept.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    m_scale = 1.0;
    m_pan = {};
    update();
}

QRectF ZoomableImageView::fittedRect() const
{
    return ResultPreviewLayout::fittedRect(QRectF(rect()), QSizeF(m_image.size()));
}

QRectF ZoomableImageView::imageRect() const
{
    const QRectF fitted = fittedRect();
    if (fitted.isEmpty())
        return {};
    const QSizeF size = fitted.size() * m_scale;
    const QPointF centre = QRectF(rect()).center() + m_pan;
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

void ZoomableImageView::setZoomScale(double scale)
{
    setZoomScale(scale, QRectF(rect()).center());
}

void ZoomableImageView::setZoomScale(double scale, const QPointF& anchor)
{
    const double clamped = ResultPreviewLayout::clampZoom(scale);
    if (clamped == m_scale)
        return;
    // Keep the image point under the anchor where it is.
    const QPointF centre = QRectF(rect()).center();
    const QPointF fromAnchor = centre + m_pan - anchor;
    // Distances from the anchor grow with the scale. In a view 400 wide, zooming from 1 to 2 at x
    // = 300 with no pan gives 300 - 200 - 200 = -100: the centre moves to 100, and the point 100
    // right of it, now 200 right, is still at 300. This needs the old m_scale, so the new one is
    // stored afterwards.
    m_pan = anchor + fromAnchor * (clamped / m_scale) - centre;
    m_scale = clamped;
    // Near an edge the limit wins over the anchor, and the point may shift.
    clampPan();
    update();
}

void ZoomableImageView::clampPan()
{
    // A picture larger than the view may move until its edge meets the view's edge; a
    // smaller side stays centred.
    const QSizeF size = fittedRect().size() * m_scale;
    // A picture 1000 wide in a view of 400 may move 300 either way; one 300 wide gets 0 and is
    // centred.
    const double maxX = std::max(0.0, (size.width() - width()) / 2);
    const double maxY = std::max(0.0, (size.height() - height()) / 2);
    m_pan.setX(std::clamp(m_pan.x(), -maxX, maxX));
    m_pan.setY(std::clamp(m_pan.y(), -maxY, maxY));
}

void ZoomableImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QRectF target = imageRect();
    if (m_image.isNull() || target.isEmpty())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_image);
}

void ZoomableImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    clampPan();
}

void ZoomableImageView::wheelEvent(QWheelEvent* event)
{
    // One notch of a common wheel is 120, so two notches zoom by 1.2 × 1.2 = 1.44. A purely
    // sideways scroll is ignored and left to the parent.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    setZoomScale(m_scale * std::pow(1.2, steps), event->position());
    event->accept();
}

void ZoomableImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragStart = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
}

void ZoomableImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    m_pan += event->position() - m_dragStart;
    // Each move counts from the last one, so the start has to follow the pointer.
    m_dragStart = event->position();
    clampPan();
    update();
}

void ZoomableImageView::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
    unsetCursor();
}

void ZoomableImageView::mouseDoubleClickEvent(QMouseEvent*)
{
    m_scale = 1.0;
    m_pan = {};
    update();
}

bool ZoomableImageView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The value is a relative change: 0.05 multiplies the scale by 1.05.
            setZoomScale(m_scale * (1.0 + gesture->value()), gesture->position());
            return true;
        }
    }
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            // scaleFactor is the change since the previous pinch event, so it multiplies the
            // current scale.
            setZoomScale(m_scale * pinch->scaleFactor(), mapFromGlobal(pinch->centerPoint()));
            return true;
        }
    }
    return QWidget::event(event);
}
