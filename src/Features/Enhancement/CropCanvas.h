#pragma once

#include "Features/Enhancement/CropCanvasModel.h"
#include "Features/Enhancement/CropGeometry.h"
#include "Features/Enhancement/PinchZoomCanvas.h"

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;

// How one of the two crop canvases looks: the screen's preview or the full-screen editor.
struct CropCanvasStyle {
    QColor background;
    double maskOpacity = 0.5;
    double gridOpacity = 0.35;
    double frameShadowRadius = 2;
    double handleDiameter = 18;
    double handleHitSide = CropGeometry::handleHitSide;
    double cornerRadius = 18;
    static CropCanvasStyle screen();
    static CropCanvasStyle editor();
};

// The zoom bar both crop screens lay over their canvas; its buttons and percent follow the model.
struct CropZoomBar {
    QPushButton* zoomOut = nullptr;
    QLabel* percent = nullptr;
    QPushButton* zoomIn = nullptr;
    QPushButton* reset = nullptr;
    void render(const CropCanvasModel& model) const;
};

// The canvas that frames the crop: the turned photo fitted, zoomed and panned, the dimmed
// outside, a thirds grid, the frame and four corner handles. A press on a handle starts a
// corner drag, on the frame a move (after 1 point), elsewhere a pan (after 2 points); a
// double click is the double tap, Ctrl+wheel and the touchpad pinch set the zoom. Changes a
// button made are eased in with the model's spring.
class CropCanvas : public PinchZoomCanvas {
    Q_OBJECT
public:
    explicit CropCanvas(CropCanvasModel* model, CropCanvasStyle style, QWidget* parent = nullptr);

    // The layout of the model's current state in this widget's size (what presses hit).
    CropPreviewLayout currentLayout() const;

    // Springs are on unless switched off (tests see every change at once).
    static void setSpringsEnabled(bool enabled);
    static bool springsEnabled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    double shownZoom() const override;
    void pinchChanged(double factor) override;
    void pinchEnded() override;

private:
    enum class Drag { None, Corner, Move, Pan };
    // What is drawn: the model's box, zoom and pan, or a point on the way to them.
    struct Presentation {
        CropBox box;
        double zoomScale = 1;
        QSizeF panOffset;
        friend bool operator==(const Presentation&, const Presentation&) = default;
    };
    Presentation modelPresentation() const;
    void modelChanged();
    void finishDrag();

    CropCanvasModel* m_model;
    CropCanvasStyle m_style;
    Drag m_drag = Drag::None;
    bool m_dragStarted = false;
    CropCornerHandle m_handle = CropCornerHandle::BottomRight;
    QPointF m_pressPosition;
    QSizeF m_pressZoomedSize;
    std::optional<CropSpring> m_pendingSpring;
    CropSpring m_spring;
    Presentation m_from;
    Presentation m_target;
    Presentation m_shown;
    QVariantAnimation* m_animation;
};
