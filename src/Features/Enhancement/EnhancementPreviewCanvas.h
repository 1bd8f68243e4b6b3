#pragma once

#include "Features/Enhancement/PinchZoomCanvas.h"

#include <QPointF>
#include <QWidget>

class ImageEnhancementModel;
class QPushButton;
class QTimer;

// The enhancement preview: the screen's displayed picture on a dark rounded canvas, zoomed and
// panned as the canvas model says, with the zoom reset chip and the compare badge on top and
// the compare card at the bottom while the source is shown. Gestures only call the canvas
// model: a native pinch (its factor replaces the zoom), Ctrl+wheel as one whole pinch per step,
// a drag of 10 px or more to pan, a double click, and a press held 80 ms within 30 px to compare.
class EnhancementPreviewCanvas : public PinchZoomCanvas {
    Q_OBJECT
public:
    explicit EnhancementPreviewCanvas(ImageEnhancementModel* model, QWidget* parent = nullptr);

    QPushButton* badge() const { return m_badge; }
    QPushButton* zoomChip() const { return m_zoomChip; }
    // The picture's rectangle at the current zoom and pan.
    QRectF imageRect() const;
    // The compare card's two lines, empty while not comparing.
    QStringList compareCardLines() const;
    void render();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    double shownZoom() const override;
    void pinchChanged(double factor) override;
    void pinchEnded() override;

private:
    void placeOverlays();
    void endCanvasPress();

    ImageEnhancementModel* m_model;
    QPushButton* m_zoomChip;
    QPushButton* m_badge;
    QTimer* m_pressTimer;
    QPointF m_pressOrigin;
    bool m_mouseDown = false;
    bool m_panning = false;
    bool m_pressComparing = false;
    int m_badgeLook = -1; // idle, pressing, locked
};
