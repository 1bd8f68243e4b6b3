#pragma once

#include <QPointF>

// Zoom and pan of a full-size photo page. A pinch scales relative to where the previous pinch
// ended, between the fitted size (1) and five times it; a drag moves the enlarged photo by
// its translation from where the previous drag ended, without bounds; a pinch that ends at the
// fitted size, and `reset`, put everything back. Gestures start only after a small movement,
// so a click or a trembling finger does nothing.
class PhotoZoomState {
public:
    static constexpr double kMinimumZoom = 1.0;
    static constexpr double kMaximumZoom = 5.0;
    // How far a pinch must scale, and a drag move (in points), before it counts.
    static constexpr double kMinimumScaleStep = 0.01;
    static constexpr double kMinimumDragDistance = 10.0;

    double zoom() const { return m_zoom; }
    double settledZoom() const { return m_settledZoom; }
    QPointF pan() const { return m_pan; }
    QPointF settledPan() const { return m_settledPan; }
    bool isPinching() const { return m_pinching; }
    bool isDragging() const { return m_dragging; }

    // `magnification` is 1 where the pinch began.
    void pinchChanged(double magnification);
    // True when the pinch ended at the fitted size and everything was reset (the caller
    // animates that); false otherwise, also for a pinch that never started.
    bool pinchEnded();

    // `translation` is measured from where the drag began.
    void dragChanged(const QPointF& translation);
    void dragEnded();

    void reset();

private:
    double m_zoom = 1.0;
    double m_settledZoom = 1.0;
    QPointF m_pan;
    QPointF m_settledPan;
    bool m_pinching = false;
    bool m_dragging = false;
};
