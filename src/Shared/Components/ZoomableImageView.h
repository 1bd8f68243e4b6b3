#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

// A picture fitted and centred on black that zooms from its fitted size (1×) to five times
// it: wheel or Ctrl+wheel and pinch zoom around the pointer, dragging pans, a double click
// goes back to the fitted size. A different picture resets the zoom; the same one keeps it.
class ZoomableImageView : public QWidget {
    Q_OBJECT
public:
    explicit ZoomableImageView(const QImage& image = QImage(), QWidget* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);

    double zoomScale() const { return m_scale; }
    // Clamped to 1…5; `anchor` (widget coordinates) stays over the same image point.
    void setZoomScale(double scale, const QPointF& anchor);
    void setZoomScale(double scale);
    // The picture's rectangle at the current zoom and pan, in widget coordinates.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF fittedRect() const;
    void clampPan();

    QImage m_image;
    double m_scale = 1.0;
    QPointF m_pan; // offset of the zoomed picture's centre from the view's centre
    QPointF m_dragStart;
    bool m_dragging = false;
};
