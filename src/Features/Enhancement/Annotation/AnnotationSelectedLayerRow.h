#pragma once

#include <QWidget>

class ImageAnnotationModel;

// The row under the canvas while a layer is selected: rotate, shrink, enlarge and delete it.
class AnnotationSelectedLayerRow : public QWidget {
    Q_OBJECT
public:
    explicit AnnotationSelectedLayerRow(ImageAnnotationModel* model, QWidget* parent = nullptr);

private:
    void render();

    ImageAnnotationModel* m_model;
};
