#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class QVideoFrame;
class QVideoSink;

// Shows the frames of a media player, whole and letterboxed, on its background colour.
// Frames are painted like any widget content (not in a native child window), so controls
// can float over the video.
class PlayerLayerView : public QWidget {
    Q_OBJECT
public:
    explicit PlayerLayerView(QWidget* parent = nullptr);

    // Where a player sends its frames; made on first use (only once a media backend is known
    // to exist: without one, Qt cannot make it).
    QVideoSink* videoSink();
    bool hasFrame() const { return !m_frame.isNull(); }
    // Forgets the last frame (a new movie starts black).
    void clear();
    // Transparent lets what lies below show until the first frame.
    void setBackground(const QColor& color);

signals:
    // A single click (no drag) on the view.
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showFrame(const QVideoFrame& frame);

    QVideoSink* m_sink = nullptr;
    QImage m_frame;
    QColor m_background = Qt::black;
    bool m_pressed = false;
    QPointF m_pressPosition;
};
