#pragma once

#include "Features/Enhancement/Annotation/AnnotationLayer.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QSizeF>

#include <optional>

class AnnotationCanvasModel;
class AnnotationPicture;

// Draws the annotation canvas as its model shows it: the viewport's background, the picture
// fitted, zoomed and scrolled (from the reduced copy that matches the zoom, up to 3×), the
// layers through the export's own renderer, then the selection's dashed outline and handles at
// the same size on screen at every zoom. A frame is drawn again only when what it shows changed;
// while a layer is dragged, what lies under it and what lies over it are kept as two view-sized
// pictures, so a drag step draws that one layer only. Separate from the widget so its frames
// can be measured.
class AnnotationCanvasPainter {
public:
    // Paints the whole viewport into `frame` (the viewport's size times `devicePixelRatio`;
    // reallocated when it has another size), then gives the frame that ratio.
    void paint(QImage& frame, qreal devicePixelRatio, const AnnotationCanvasModel& model,
               const AnnotationPicture& picture);

private:
    // What the kept pictures were drawn for.
    struct View {
        QSize pixels;
        qreal ratio = 1;
        double zoom = 1;
        QPointF offset;
        QSizeF fitted;
        quint64 picture = 0;
        int active = -1;             // the dragged layer; -1 for a whole frame
        std::optional<int> selected; // whole frames show the selection
        bool selection = false;
        friend bool operator==(const View&, const View&) = default;
    };
    bool cacheHolds(const View& view, const QList<AnnotationLayer>& layers) const;

    View m_view;
    QList<AnnotationLayer> m_layers; // as the kept pictures show them (the active one aside)
    QImage m_whole;                  // the last whole frame
    QImage m_below;                  // background, picture and the layers under the active one
    QImage m_above;                  // the layers over it, on transparent
};
