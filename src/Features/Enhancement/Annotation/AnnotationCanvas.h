#pragma once

#include "Features/Enhancement/Annotation/AnnotationCanvasModel.h"
#include "Features/Enhancement/Annotation/AnnotationCanvasPainter.h"

#include <QAbstractScrollArea>
#include <QImage>

class ImageAnnotationModel;

// The annotation screen's zoomable canvas: it only turns events into calls of its canvas
// model and paints what that model shows. A click selects or adds; a left-button drag past
// 4 px edits the layer or handle under the press; the wheel scrolls; Ctrl+wheel and the
// touchpad pinch zoom about the pointer (1…8×); the middle button, or the left with Space held,
// pans in the add and edit modes, the left button alone in the move mode. Each canvas keeps its
// own zoom and scroll; the layers and the selection are the screen's.
class AnnotationCanvas : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit AnnotationCanvas(ImageAnnotationModel* screen, QWidget* parent = nullptr);

    AnnotationCanvasModel* canvasModel() const { return m_canvas; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void pushScreenState();
    void canvasChanged();
    void updateCursor();
    // The space bar held down turns a drag into a pan: its press and release (not its repeats)
    // are taken here and go no further; false for any other key.
    bool followSpace(QKeyEvent* event, bool held);

    ImageAnnotationModel* m_screen;
    AnnotationCanvasModel* m_canvas;
    AnnotationCanvasPainter m_painter;
    QImage m_frame;
    bool m_spaceHeld = false;
    bool m_syncingBars = false;
};
