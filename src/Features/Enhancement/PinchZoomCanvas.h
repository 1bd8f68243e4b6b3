#pragma once

#include <QWidget>

class QEvent;
class QWheelEvent;

// A photo canvas zoomed by pinching. A trackpad pinch hands the canvas the factor since the
// gesture began (it replaces the zoom rather than adding to it), and its end says so; Ctrl+wheel
// is one whole pinch of ×1.1 (or ÷1.1) per notch from the zoom shown. Other wheel events pass on.
class PinchZoomCanvas : public QWidget {
public:
    // `passesFlatWheel`: a Ctrl+wheel event without vertical movement is passed on instead of
    // being read as a pinch that keeps the zoom.
    explicit PinchZoomCanvas(bool passesFlatWheel, QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

    virtual double shownZoom() const = 0;
    virtual void pinchChanged(double factor) = 0;
    virtual void pinchEnded() = 0;

private:
    bool m_passesFlatWheel;
    double m_pinchFactor = 1;
};
