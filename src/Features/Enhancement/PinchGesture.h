#pragma once

#include <QEvent>
#include <QNativeGestureEvent>

// A trackpad pinch as the photo canvases read it: each step hands the model the factor since
// the gesture began (it replaces the zoom rather than adding to it), and the end says so.
class PinchGesture {
public:
    // True when `event` was a step of a pinch, which `model` (with pinchChanged(factor) and
    // pinchEnded()) has then been told about.
    template <typename Model>
    bool handle(QEvent* event, Model* model)
    {
        if (event->type() != QEvent::NativeGesture)
            return false;
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_factor = 1;
            return true;
        case Qt::ZoomNativeGesture:
            m_factor *= 1 + gesture->value();
            model->pinchChanged(m_factor);
            return true;
        case Qt::EndNativeGesture:
            model->pinchEnded();
            return true;
        default:
            return false;
        }
    }

private:
    double m_factor = 1;
};
