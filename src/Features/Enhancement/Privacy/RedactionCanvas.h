#pragma once

#include "Features/Enhancement/Privacy/FittedImageView.h"
#include "Features/Enhancement/Privacy/RedactionCandidate.h"

#include <QList>
#include <QPointF>
#include <QUuid>

#include <functional>
#include <optional>

// The redaction screen's live canvas: the picture with the confirmed boxes covered, every box
// outlined over it (teal when confirmed, orange when not; at least 24 points on screen) with a
// round handle at its bottom-right corner. Dragging a box moves it and dragging its handle
// resizes it, once the pointer has moved 10 points; each movement reports the pointer in canvas
// points together with the canvas size.
class RedactionCanvas : public FittedImageView {
    Q_OBJECT
public:
    static constexpr int maximumHeight = 280;
    static constexpr double minimumOutline = 24;
    static constexpr double handleDiameter = 16;
    static constexpr double dragThreshold = 10;

    enum class Part { outline, handle };
    using DragHandler =
        std::function<void(const QUuid& id, Part part, const QPointF& pointer, const QSizeF& canvasSize)>;

    explicit RedactionCanvas(QWidget* parent = nullptr);

    void setCandidates(const QList<RedactionCandidate>& candidates);
    void setDragHandler(DragHandler handler) { m_dragHandler = std::move(handler); }

    // The part of a box under a point of the canvas (canvas points, the picture's top-left at 0).
    struct Hit {
        QUuid id;
        Part part;
    };
    std::optional<Hit> hitTest(const QPointF& canvasPoint) const;
    // A box's outline and handle in canvas points on a canvas of `size`.
    static QRectF outlineRect(const QRectF& box, const QSizeF& size);
    static QRectF handleRect(const QRectF& box, const QSizeF& size);

protected:
    void paintOver(QPainter& painter, const QRectF& imageRect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<RedactionCandidate> m_candidates;
    DragHandler m_dragHandler;
    std::optional<Hit> m_pressed;
    QPointF m_pressPoint;
    bool m_dragging = false;
};
