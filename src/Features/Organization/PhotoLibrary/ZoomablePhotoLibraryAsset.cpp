/*
 * Shows one photo that can be pinched, dragged and sprung back to its fitted size. Input handlers
 * feed a zoom state, which holds the target zoom and pan, while a second pair of values holds what
 * is drawn. Normally showState copies the first pair to the second; during a reset the animation
 * blends towards the state instead. Both paths end in applyGeometry, which places the thumbnail. A
 * dynamic property tells an enclosing widget whether drags belong to the photo, and has to change
 * along with the state.
 */
#include "Features/Organization/PhotoLibrary/ZoomablePhotoLibraryAsset.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryThumbnail.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

ZoomablePhotoLibraryAsset::ZoomablePhotoLibraryAsset(QString identifier, QWidget* parent)
    : QWidget(parent), m_identifier(std::move(identifier)),
      m_thumbnail(new PhotoLibraryThumbnail(m_identifier, QSize(kTargetSide, kTargetSide),
                                            PhotoImageContentMode::aspectFit, false, this)),
      m_resetAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("zoomable-photo"));
    setAccessibleDescription(AppLocalization::string(QStringLiteral("photo.zoom-hint")));
    // The page takes the pointer; the thumbnail only draws.
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    setProperty(kClaimsDragProperty, false);

    // A critically damped spring of 0.28 s barely overshoots; an ease-out of the same length
    // looks the same.
    m_resetAnimation->setDuration(kResetAnimationMs);
    m_resetAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_resetAnimation->setStartValue(0.0);
    m_resetAnimation->setEndValue(1.0);
    // The target is read from the state on every tick, so a pan that changes during the animation
    // is still approached smoothly. With a start zoom of 3 and a target of 1, t = 0.5 draws zoom
    // 2.
    connect(m_resetAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        m_shownZoom = m_animationFromZoom + (m_state.zoom() - m_animationFromZoom) * t;
        m_shownPan = m_animationFromPan + (m_state.pan() - m_animationFromPan) * t;
        applyGeometry();
    });
    // The last step goes through showState, so the drawn values end exactly on the state and the
    // drag claim is set again from it.
    connect(m_resetAnimation, &QVariantAnimation::finished, this, &ZoomablePhotoLibraryAsset::showState);

    m_pinchIdle.setSingleShot(true);
    m_pinchIdle.setInterval(kPinchIdleMs);
    connect(&m_pinchIdle, &QTimer::timeout, this, &ZoomablePhotoLibraryAsset::pinchEnded);
}

bool ZoomablePhotoLibraryAsset::isResetAnimating() const
{
    return m_resetAnimation->state() == QAbstractAnimation::Running;
}

// The start values come from what is drawn, not from the state, so a reset during a running reset
// carries on from the visible position without a jump. The drag claim is dropped at once rather
// than when the animation ends.
void ZoomablePhotoLibraryAsset::reset()
{
    m_resetAnimation->stop();
    m_animationFromZoom = m_shownZoom;
    m_animationFromPan = m_shownPan;
    m_state.reset();
    setProperty(kClaimsDragProperty, false);
    m_resetAnimation->start();
}

// Draws the state immediately and cancels a running reset animation. Callers that must let the
// animation play on have to check isResetAnimating first.
void ZoomablePhotoLibraryAsset::showState()
{
    m_resetAnimation->stop();
    m_shownZoom = m_state.zoom();
    m_shownPan = m_state.pan();
    setProperty(kClaimsDragProperty, m_state.zoom() > PhotoZoomState::kMinimumZoom);
    applyGeometry();
}

void ZoomablePhotoLibraryAsset::applyGeometry()
{
    // Scaled around the centre first, then moved: the pan is not multiplied by the zoom.
    const QSizeF size = QSizeF(this->size()) * m_shownZoom;
    // Example: in an 800 × 600 widget at zoom 2 and pan (50, 0), the size is 1600 × 1200 and the
    // centre (450, 300), so the thumbnail's top left lands at (-350, -300).
    const QPointF centre = QRectF(rect()).center() + m_shownPan;
    const QRectF target(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
    m_thumbnail->setGeometry(target.toRect());
}

void ZoomablePhotoLibraryAsset::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Works from the drawn values, so resizing neither stops a running reset nor changes the pan.
    applyGeometry();
}

void ZoomablePhotoLibraryAsset::pinchChanged(double magnification)
{
    m_state.pinchChanged(magnification);
    showState();
}

// Reached from the gesture's end or from the idle timer. The magnification returns to 1 so that
// the next pinch compounds from its own start.
void ZoomablePhotoLibraryAsset::pinchEnded()
{
    m_pinchIdle.stop();
    m_pinching = false;
    m_magnification = 1.0;
    if (m_state.pinchEnded()) {
        // The state is back at the fitted size; animate from what was drawn.
        m_animationFromZoom = m_shownZoom;
        m_animationFromPan = m_shownPan;
        setProperty(kClaimsDragProperty, false);
        m_resetAnimation->start();
    } else {
        showState();
    }
}

bool ZoomablePhotoLibraryAsset::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_pinching = true;
            m_magnification = 1.0;
            return true;
        case Qt::ZoomNativeGesture:
            // The value is the change since the last step.
            m_pinching = true;
            // The state expects the total since the pinch began, so the steps are multiplied up:
            // two steps of 0.1 give 1.1 and then 1.21.
            m_magnification *= 1.0 + gesture->value();
            pinchChanged(m_magnification);
            m_pinchIdle.start();
            return true;
        case Qt::EndNativeGesture:
            // If the idle timer has already ended this pinch, the flag is clear and the pinch is
            // not ended twice.
            if (m_pinching)
                pinchEnded();
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void ZoomablePhotoLibraryAsset::wheelEvent(QWheelEvent* event)
{
    // An angle delta of 120 is one notch, and finer wheels send fractions of it. Two notches up
    // multiply the magnification by 1.44, one down divides it by 1.2. Without Ctrl, or without
    // vertical movement, the event is ignored so that a parent can use it.
    const double notches = event->angleDelta().y() / 120.0;
    if (!(event->modifiers() & Qt::ControlModifier) || notches == 0) {
        event->ignore();
        return;
    }
    m_pinching = true;
    m_magnification *= std::pow(1.2, notches);
    pinchChanged(m_magnification);
    m_pinchIdle.start();
    event->accept();
}

void ZoomablePhotoLibraryAsset::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A drag whose release went elsewhere (a pager took it over) ends here.
    m_state.dragEnded();
    m_pressed = true;
    m_pressPosition = event->position();
}

void ZoomablePhotoLibraryAsset::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const bool wasDragging = m_state.isDragging();
    // The state gets the whole offset from the press position, not the step since the last move.
    m_state.dragChanged(event->position() - m_pressPosition);
    if (m_state.isDragging() && !wasDragging && m_state.zoom() > PhotoZoomState::kMinimumZoom)
        setCursor(Qt::ClosedHandCursor);
    // During a reset only the state is updated, because showState would cut the animation short;
    // the animation's ticks pick up the new pan.
    if (m_state.isDragging() && !isResetAnimating())
        showState();
}

void ZoomablePhotoLibraryAsset::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    m_state.dragEnded();
    unsetCursor();
    if (!isResetAnimating())
        showState();
}

// Does not set m_pressed, so moving the mouse after the second click drags nothing, and the
// release that follows returns early and leaves the animation running.
void ZoomablePhotoLibraryAsset::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        reset();
}
