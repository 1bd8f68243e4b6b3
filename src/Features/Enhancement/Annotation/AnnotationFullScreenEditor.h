#pragma once

#include <QDialog>

class AnnotationCanvasSection;
class ImageAnnotationModel;
class QScrollArea;

// The full-screen annotation editor: a maximised modal window over the same screen model (the
// same layers, selection, mode and presets) with its own canvas, zoom and scroll. "完成" closes
// it and every edit stays.
class AnnotationFullScreenEditor : public QDialog {
    Q_OBJECT
public:
    explicit AnnotationFullScreenEditor(ImageAnnotationModel* model, QWidget* parent = nullptr);

    AnnotationCanvasSection* canvasSection() const { return m_section; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void fitHeights();

    ImageAnnotationModel* m_model;
    AnnotationCanvasSection* m_section = nullptr;
    QScrollArea* m_tools = nullptr;
    QWidget* m_toolPanel = nullptr;
    QWidget* m_palette = nullptr;
};
