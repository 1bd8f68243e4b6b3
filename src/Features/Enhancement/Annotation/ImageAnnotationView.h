#pragma once

#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"
#include "Features/Enhancement/Composition/PhotoToolScreen.h"

#include <QPointer>
#include <QString>

class AnnotationCanvasSection;
class AnnotationFullScreenEditor;
class QVBoxLayout;

// The screen of the "image-annotation" tool: pick one photo (or start with a file handed in),
// place arrows, boxes, marker strokes, texts, lenses, mosaics and numbered badges on a zoomable
// canvas with undo and redo, and export a flattened JPEG at full size. A thin view over
// ImageAnnotationModel: widgets only turn events into model calls and redraw from its state.
class ImageAnnotationView : public PhotoToolView<ImageAnnotationModel> {
    Q_OBJECT
public:
    explicit ImageAnnotationView(const QString& inputPath = {}, QWidget* parent = nullptr);
    // A model of the caller's (tests); the view takes ownership.
    explicit ImageAnnotationView(ImageAnnotationModel* model, QWidget* parent = nullptr);

    AnnotationCanvasSection* canvasSection() const { return m_section; }
    // The full-screen editor while it is open.
    AnnotationFullScreenEditor* fullScreenEditor() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build() override;
    void render() override;
    void fitCanvasHeight();
    void presentFullScreen();

    QVBoxLayout* m_column = nullptr;
    QWidget* m_editing = nullptr;
    AnnotationCanvasSection* m_section = nullptr;
    QWidget* m_toolPanel = nullptr;
    QWidget* m_palette = nullptr;
    QPointer<AnnotationFullScreenEditor> m_editor;
};
