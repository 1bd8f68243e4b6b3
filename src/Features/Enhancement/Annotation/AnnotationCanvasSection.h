#pragma once

#include "Features/Enhancement/Annotation/AnnotationChoices.h"

#include <QList>
#include <QPair>
#include <QWidget>

class AnnotationCanvas;
class ImageAnnotationModel;
class QLabel;
class QPushButton;

// The canvas with what surrounds it: the fit button (and, outside the full-screen editor, the
// full-screen button), the mode picker, the canvas in its rounded frame, the mode's hint and,
// while a layer is selected, the row that turns, scales or deletes it.
class AnnotationCanvasSection : public QWidget {
    Q_OBJECT
public:
    AnnotationCanvasSection(ImageAnnotationModel* model, bool fullScreen, QWidget* parent = nullptr);

    AnnotationCanvas* canvas() const { return m_canvas; }
    // The canvas's height (the screen works it out from its own size); in the full-screen
    // editor the canvas takes the room its window leaves instead.
    void setCanvasHeight(int height);

private:
    void render();

    ImageAnnotationModel* m_model;
    QList<QPair<AnnotationCanvasMode, QPushButton*>> m_modes;
    AnnotationCanvas* m_canvas = nullptr;
    QLabel* m_hint = nullptr;
};
