#pragma once

#include "Features/Enhancement/Annotation/AnnotationChoices.h"
#include "Features/Enhancement/Annotation/AnnotationLayer.h"

#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QPolygonF>
#include <QSizeF>

#include <functional>
#include <optional>

// The annotation canvas without its widget: the picture fitted into the viewport less 32
// points a side, zoomed 1…8× and scrolled with a 32-point margin, taps that select or add,
// drags that move, turn or scale the selected layer or move an arrow's ends, hit tests and
// handles in screen-sized tolerances, and the spoken value. It keeps working copies of the
// layers and the selection; the screen owns them and hears of every change through the
// callbacks, called synchronously in the order select, change…, end. Points are viewport
// points for gestures, canvas points (the picture fitted at zoom 1) and picture units for the
// geometry. Lives on the GUI thread.
class AnnotationCanvasModel : public QObject {
    Q_OBJECT
public:
    static constexpr double minimumZoom = 1;
    static constexpr double maximumZoom = 8;
    static constexpr double margin = 32;
    static constexpr double hitMargin = 14;
    static constexpr double handlePickDistance = 22;
    static constexpr double handleDistance = 28;
    static constexpr double handleSide = 18;
    static constexpr double dragThreshold = 4;
    static constexpr double minimumScale = 0.15;
    static constexpr double maximumScale = 5;

    enum class Handle { Rotate, Resize, Start, End };
    struct HandlePoint {
        Handle kind;
        QPointF point; // canvas points
    };
    // A primary press (left button) selects, adds and edits; a pan press (middle button, or
    // left with Space held) scrolls. In move mode a primary press scrolls too.
    enum class PressKind { Primary, Pan };

    struct Callbacks {
        std::function<void(std::optional<int>)> onSelect;
        std::function<void(QPointF)> onAdd; // normalised point
        std::function<void(int, const AnnotationLayer&)> onChange;
        std::function<void()> onEnd;
    };

    // What the screen hands the canvas on every update. `imageID` names the picture object: a
    // new one fits again at zoom 1 (0: no picture).
    struct Inputs {
        QSizeF imageSize;
        quint64 imageID = 0;
        QList<AnnotationLayer> layers;
        std::optional<int> selected;
        AnnotationCanvasMode mode = AnnotationCanvasMode::Add;
        int resetID = 0;
    };

    explicit AnnotationCanvasModel(QObject* parent = nullptr);

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    void update(const Inputs& inputs);
    void setViewportSize(const QSizeF& size);

    // Gestures, in viewport points.
    void press(const QPointF& point, PressKind kind);
    void move(const QPointF& point);
    void release(const QPointF& point);
    // The wheel: the content moves by `delta` points (scrolling ends an edit).
    void scrollBy(const QPointF& delta);
    // The scroll bars: the content offset itself.
    void scrollTo(const QPointF& offset);
    // Zooms to `zoom` (kept within 1…8) about the viewport point `anchor`.
    void zoomTo(double zoom, const QPointF& anchor);
    void zoomBy(double factor, const QPointF& anchor) { zoomTo(m_zoom * factor, anchor); }

    bool hasImage() const { return m_imageID != 0 && !m_imageSize.isEmpty(); }
    QSizeF imageSize() const { return m_imageSize; }
    quint64 imageID() const { return m_imageID; }
    const QList<AnnotationLayer>& layers() const { return m_layers; }
    std::optional<int> selected() const { return m_selected; }
    AnnotationCanvasMode mode() const { return m_mode; }
    QSizeF viewportSize() const { return m_viewport; }
    QSizeF fittedSize() const { return m_fitted; }
    double zoom() const { return m_zoom; }
    QPointF contentOffset() const { return m_offset; }
    QMarginsF contentInsets() const { return m_insets; }
    QSizeF contentSize() const { return m_fitted * m_zoom; }
    // The offsets the scroll bars may take.
    QPointF minimumOffset() const;
    QPointF maximumOffset() const;
    // Where the picture lies in the viewport.
    QRectF canvasRect() const;
    QPointF toCanvas(const QPointF& viewportPoint) const;
    QPointF toViewport(const QPointF& canvasPoint) const;
    bool isEditing() const { return m_active.has_value(); }
    // The layer a drag is changing, while one is.
    std::optional<int> activeIndex() const { return m_active ? std::optional<int>(m_active->index) : std::nullopt; }
    bool showsSelection() const { return m_mode != AnnotationCanvasMode::Move; }

    // The topmost layer within 14 screen points of the canvas point, tested against its
    // moved, turned and scaled plain rectangle.
    std::optional<int> hit(const QPointF& canvasPoint) const;
    // The first handle within 22 screen points of the canvas point.
    std::optional<Handle> handle(const QPointF& canvasPoint) const;
    // The selected layer's handles: rotate, resize, then an arrow's start and end.
    QList<HandlePoint> handles() const;
    // A point of a layer's plain geometry (picture units) where it is shown, in canvas points.
    QPointF displayPoint(const QPointF& point, const AnnotationLayer& layer) const;
    // The selected layer's turned outline in canvas points; empty without a valid selection.
    QPolygonF selectionOutline() const;
    // The spoken value: zoom, layer count, selection, its turn, scale and position.
    QString accessibilityValue() const;

signals:
    // Anything drawn or scrolled changed.
    void changed();

private:
    struct ActiveEdit {
        int index = 0;
        AnnotationLayer layer;
        QPointF point; // picture units
        std::optional<Handle> handle;
    };
    struct Press {
        QPointF start;
        QPointF last;
        PressKind kind = PressKind::Primary;
        bool dragging = false;
        bool panning = false;
    };
    void layout();
    void centerCanvas();
    void clampOffset();
    void finishEditing();
    void tap(const QPointF& canvasPoint);
    void beginEdit(const QPointF& start, const QPointF& current);
    void editStep(const QPointF& current, bool ended);
    std::optional<AnnotationLayer> editedLayer(const ActiveEdit& edit, const QPointF& current) const;
    QPointF toImage(const QPointF& canvasPoint) const;
    double canvasScale() const; // canvas points per picture unit
    bool validIndex(std::optional<int> index) const;

    Callbacks m_callbacks;
    QSizeF m_imageSize;
    quint64 m_imageID = 0;
    QList<AnnotationLayer> m_layers;
    std::optional<int> m_selected;
    AnnotationCanvasMode m_mode = AnnotationCanvasMode::Add;
    int m_resetID = -1;
    QSizeF m_viewport;
    QSizeF m_fitted{0, 0};
    double m_zoom = 1;
    QPointF m_offset{0, 0};
    QMarginsF m_insets{margin, margin, margin, margin};
    std::optional<ActiveEdit> m_active;
    std::optional<Press> m_press;
};
