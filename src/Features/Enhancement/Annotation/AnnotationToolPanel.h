#pragma once

#include "Features/Enhancement/Annotation/AnnotationChoices.h"

#include <QList>
#include <QPair>
#include <QWidget>

class ImageAnnotationModel;
class QLabel;
class QLineEdit;
class QPushButton;

// The annotation tool panel: the layer count, the tool chips, the current tool's options (text
// entry, lens zoom and size, line width) and the add, undo, redo and clear buttons.
class AnnotationToolPanel : public QWidget {
    Q_OBJECT
public:
    explicit AnnotationToolPanel(ImageAnnotationModel* model, QWidget* parent = nullptr);

private:
    QWidget* buildTextOptions();
    QWidget* buildMagnifierOptions();
    QWidget* buildStrokeOptions();
    QWidget* buildActions();
    void render();

    ImageAnnotationModel* m_model;
    QLabel* m_count = nullptr;
    QList<QPair<AnnotationTool, QPushButton*>> m_chips;
    QWidget* m_textOptions = nullptr;
    QWidget* m_magnifierOptions = nullptr;
    QWidget* m_strokeOptions = nullptr;
    QLineEdit* m_textField = nullptr;
    QPushButton* m_textButton = nullptr;
    QList<QPair<double, QPushButton*>> m_zoomChips;
    QList<QPair<double, QPushButton*>> m_sizeButtons;
    QList<QPair<double, QPushButton*>> m_strokeButtons;
    QPushButton* m_undo = nullptr;
    QPushButton* m_redo = nullptr;
    QPushButton* m_clear = nullptr;
};
