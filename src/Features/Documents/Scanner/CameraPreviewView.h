#pragma once

#include "Features/Documents/Scanner/DocumentQuad.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QVideoFrame>
#include <QWidget>

#include <optional>

class QVideoSink;

// The live camera picture filling the widget with its aspect kept (the overflow cut off), the
// thirds grid and the live outline over it. The picture is painted here rather than in a video
// widget, whose window of its own would cover the controls laid over it.
class CameraPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreviewView(QWidget* parent = nullptr);

    // Shows the frames of `sink` (none: a black picture).
    void setVideoSink(QVideoSink* sink);
    void setShowsGrid(bool shows);
    // The outline (normalised to the frame, origin top left) and the frame's width ÷ height.
    void setLiveQuad(const std::optional<DocumentQuad>& quad, double aspect);
    bool showsGrid() const { return m_grid; }
    // The picture currently shown (converted from the last frame).
    QImage currentPicture() const;

    // Where a frame of `aspect` (width ÷ height) lies when it fills `view` with its aspect kept:
    // full height and centred across when it is wider than the view, else full width and centred
    // down; negative offsets overflow the view.
    static QRectF frameRect(const QSizeF& view, double aspect);
    // The outline's corners placed on that rectangle, clockwise from the upper left.
    static QPolygonF outlinePolygon(const DocumentQuad& quad, const QSizeF& view, double aspect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void frameArrived(const QVideoFrame& frame);

    QPointer<QVideoSink> m_sink;
    QVideoFrame m_frame;
    mutable QImage m_picture;
    mutable bool m_stale = false;
    bool m_grid = false;
    std::optional<DocumentQuad> m_quad;
    double m_aspect = 0.75;
};
