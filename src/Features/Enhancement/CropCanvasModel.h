#pragma once

#include "Features/Enhancement/CropGeometry.h"

#include <QImage>
#include <QObject>
#include <QSizeF>

// How a button's change of the box, zoom or pan is eased in: a spring of this response (seconds)
// and damping fraction. Gesture changes are applied at once.
struct CropSpring {
    double response = 0.25;
    double dampingFraction = 0.8;
    friend bool operator==(const CropSpring&, const CropSpring&) = default;
};

// What the crop canvas draws and where its gestures go: the crop screen and its full-screen
// editor each keep their own box, zoom and pan behind this one face.
class CropCanvasModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The upright preview picture, the quarter turns clockwise it is drawn with, and the full
    // pixel size of the turned picture it stands for. The canvas turns it while drawing, so a
    // turn costs no copy of the picture.
    virtual QImage canvasImage() const = 0;
    virtual int canvasTurns() const = 0;
    virtual QSizeF turnedSize() const = 0;
    virtual CropBox cropBox() const = 0;
    virtual double zoomScale() const = 0;
    virtual QSizeF panOffset() const = 0;

    virtual void moveChanged(const QSizeF& translation, const QSizeF& zoomedSize) = 0;
    virtual void moveEnded() = 0;
    virtual void handleDragChanged(CropCornerHandle handle, const QSizeF& translation, const QSizeF& renderedSize) = 0;
    virtual void handleDragEnded() = 0;
    virtual void pinchChanged(double magnification) = 0;
    virtual void pinchEnded() = 0;
    virtual void panChanged(const QSizeF& translation) = 0;
    virtual void panEnded(const QSizeF& zoomedSize, const QSizeF& areaSize) = 0;
    virtual void doubleTap() = 0;

signals:
    // Emitted just before a change that a button made, so a view can ease it in.
    void springRequested(CropSpring spring);
    void stateChanged();
};
