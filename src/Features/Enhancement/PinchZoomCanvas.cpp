/*
 * Turns trackpad pinches and Ctrl+wheel turns into pinchChanged() and pinchEnded() calls on the
 * subclass, and leaves other events to QWidget.
 */
#include "Features/Enhancement/PinchZoomCanvas.h"

#include <QEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <cmath>

PinchZoomCanvas::PinchZoomCanvas(bool passesFlatWheel, QWidget* parent)
    : QWidget(parent), m_passesFlatWheel(passesFlatWheel)
{
}

void PinchZoomCanvas::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || (m_passesFlatWheel && event->angleDelta().y() == 0))
        return QWidget::wheelEvent(event);
    // Qt reports 120 units per wheel notch: 240 units at a shown zoom of 2 give 2 × 1.1² = 2.42.
    const double notches = event->angleDelta().y() / 120.0;
    pinchChanged(shownZoom() * std::pow(1.1, notches));
    pinchEnded();
    event->accept();
}

bool PinchZoomCanvas::event(QEvent* event)
{
    if (event->type() != QEvent::NativeGesture)
        return QWidget::event(event);
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
        m_pinchFactor = 1;
        return true;
    case Qt::ZoomNativeGesture:
        // Steps compound: two of 0.1 give 1.21. Without the reset at the beginning, a new pinch
        // would continue from the last one's factor.
        m_pinchFactor *= 1 + gesture->value();
        pinchChanged(m_pinchFactor);
        return true;
    case Qt::EndNativeGesture:
        pinchEnded();
        return true;
    default:
        return QWidget::event(event);
    }
}
