#pragma once

#include "Features/Enhancement/CropGeometry.h"

#include <QPointF>
#include <QWidget>

#include <optional>

class CropModel;

// The preview that frames the crop: the turned photo fitted, zoomed and panned, the dimmed
// outside, a thirds grid, the frame and four corner handles. A press on a handle starts a
// corner drag, on the frame a move (after 1 point), elsewhere a pan (after 2 points); a
// double click is the double tap, Ctrl+wheel and the touchpad pinch set the zoom.
class CropCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CropCanvas(CropModel* model, QWidget* parent = nullptr);

    // The layout of the current state in this widget's size.
    CropPreviewLayout currentLayout() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Drag { None, Corner, Move, Pan };
    void finishDrag();

    CropModel* m_model;
    Drag m_drag = Drag::None;
    bool m_dragStarted = false;
    CropCornerHandle m_handle = CropCornerHandle::BottomRight;
    QPointF m_pressPosition;
    QSizeF m_pressZoomedSize;
    double m_pinchFactor = 1;
};
