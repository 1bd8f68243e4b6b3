#pragma once

#include "Features/Documents/Scanner/CornerEditorModel.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

class QVariantAnimation;

// The corner editor's canvas: the preview fitted in, everything outside the outline dimmed, the
// outline and its four handles, and the loupe while a corner is dragged. A press within a handle's
// target drags that corner; the model decides where it may go.
class CornerEditorCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CornerEditorCanvas(CornerEditorModel* model, QWidget* parent = nullptr);

    // Springs (outline jumps) and the loupe's fade; off in tests, so a frame shows the final state.
    static void setAnimationsEnabled(bool enabled);
    static bool animationsEnabled();

    // The outline as drawn now (mid-spring, it lies between the old and the new one).
    DocumentQuad shownQuad() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void animateQuad(const DocumentQuad& from, const DocumentQuad& to);
    void modelChanged();
    QPointF mapped(const QPointF& normalised, const QRectF& r) const;
    void paintLoupe(QPainter& painter, const CornerEditorModel::Loupe& loupe);

    CornerEditorModel* m_model;
    std::optional<CornerEditorModel::CornerPosition> m_dragging;
    // The preview scaled once to the image rectangle, so a drag redraws without scaling it.
    QPixmap m_scaled;
    QImage m_scaledFrom;
    QSizeF m_scaledFor;
    QVariantAnimation* m_spring;
    std::optional<DocumentQuad> m_springFrom;
    QVariantAnimation* m_loupeFade;
    std::optional<CornerEditorModel::CornerPosition> m_lastLoupeCorner;
};
