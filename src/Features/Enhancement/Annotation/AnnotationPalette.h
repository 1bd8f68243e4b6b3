#pragma once

#include "Features/Enhancement/Annotation/AnnotationChoices.h"

#include <QList>
#include <QPair>
#include <QWidget>

class ImageAnnotationModel;
class QAbstractButton;

// The six colour swatches: a press sets the colour of new layers and recolours the selected
// one where it has a colour.
class AnnotationPalette : public QWidget {
    Q_OBJECT
public:
    explicit AnnotationPalette(ImageAnnotationModel* model, QWidget* parent = nullptr);

private:
    void render();

    ImageAnnotationModel* m_model;
    QList<QPair<AnnotationColorChoice, QAbstractButton*>> m_swatches;
};
