#pragma once

#include "Features/Enhancement/SmartErase/SmartEraseMask.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <functional>

// The tools of the erase canvas.
enum class SmartEraseTool { brush, eraser, move };

// The zoomable photo on which the area to erase is painted. The photo is fitted into the view
// and zooms from 1× to 6×; a left-button drag paints a stroke (pans with the move tool), a click
// paints a dot, wheel or touchpad scrolling pans, and Ctrl+wheel or a pinch zooms. Committed
// strokes and the stroke in progress show as translucent pink; while painting, a brush-sized
// circle follows the pointer and a round loupe magnifies the photo under it. Strokes come out
// in fractions of the photo's size and widths in fractions of its longer side, so the mask
// raster reproduces on the full photo what the overlay shows.
class SmartEraseSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumZoom = 1.0;
    static constexpr double maximumZoom = 6.0;
    static constexpr int loupeSide = 96;

    explicit SmartEraseSurface(QWidget* parent = nullptr);

    // Called on every update of the host; acts only on what changed. A different photo (by
    // `photoID`) refits at zoom 1; a new tool discards a stroke in progress; a new `resetID`
    // shows the whole photo centred at zoom 1; the overlay repaints only for other strokes.
    void configure(const QImage& image, quint64 photoID, const QList<SmartEraseStroke>& strokes, double brushWidth,
                   SmartEraseTool tool, int resetID);
    // Every finished stroke and every dot, with at least one point.
    void setStrokeHandler(std::function<void(const SmartEraseStroke&)> handler) { m_onStroke = std::move(handler); }

    double zoomScale() const { return m_zoom; }
    // "100%" at rest, "600%" at full zoom.
    QString zoomText() const;
    QSizeF fittedSize() const { return m_fitted; }
    // Where the photo's top-left corner is drawn, in the view's pixels.
    QPointF contentOrigin() const;
    // A point of the view in the photo's fractions, clamped to 0…1.
    SmartEraseStroke::Point normalisedPoint(const QPointF& viewPoint) const;
    void setZoom(double zoom, const QPointF& anchor);
    bool isDrawing() const { return !m_activePoints.isEmpty(); }
    // Where the loupe stands while painting (null when hidden).
    QRect loupeRect() const;
    // How often the committed strokes were drawn into the overlay layer.
    int overlayRenderCount() const { return m_overlayRenders; }
    // Discards the stroke in progress and hides the cursor and the loupe.
    void cancelStroke();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refit();
    void clampScroll();
    void updateAccessibleValue();
    QPointF toContent(const QPointF& viewPoint) const;
    bool insideContent(const QPointF& viewPoint) const;
    void renderOverlay();
    void renderActive();
    void beginStroke(const QPointF& viewPoint);
    void extendStroke(const QPointF& viewPoint);
    void finishStroke();

    QImage m_image; // what is drawn: the photo, reduced when it is very large
    QSizeF m_photoSize;
    quint64 m_photoID = 0;
    QSizeF m_fitted;
    double m_zoom = 1.0;
    QPointF m_scroll; // the zoomed content's offset, as a scroll view's
    SmartEraseTool m_tool = SmartEraseTool::brush;
    double m_brushWidth = 0.06;
    int m_resetID = 0;
    QList<SmartEraseStroke> m_strokes;
    QList<SmartEraseStroke::Point> m_activePoints;
    double m_activeWidth = 0;
    QPointF m_pointer; // the raw pointer in content space while painting
    QPointF m_pressAt;
    bool m_moved = false;
    bool m_panning = false;
    QPointF m_panFrom;
    QImage m_committed; // the committed strokes, at the fitted size
    QImage m_overlay;   // the same with the stroke in progress
    int m_overlayRenders = 0;
    std::function<void(const SmartEraseStroke&)> m_onStroke;
};
