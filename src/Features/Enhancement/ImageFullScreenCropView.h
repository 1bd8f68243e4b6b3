#pragma once

#include "Features/Enhancement/CropCanvas.h"
#include "Features/Enhancement/CropEditorModel.h"

#include <QDialog>
#include <QList>
#include <QPair>

class CropModel;
class QCheckBox;
class QLabel;
class QPushButton;

// The full-screen crop editor: a modal cover over the crop screen with a large canvas, the
// ratio and ID-photo chips, the turn, the re-centre and the lock. It works on copies; "完成"
// writes them back into the screen's model in one step, "取消" and Escape write nothing.
class ImageFullScreenCropView : public QDialog {
    Q_OBJECT
public:
    explicit ImageFullScreenCropView(CropModel* screen, QWidget* parent = nullptr);

    CropEditorModel* model() const { return m_model; }
    CropCanvas* canvas() const { return m_canvas; }

    void accept() override;

private:
    QWidget* buildTopBar();
    QWidget* buildCanvas();
    QWidget* buildBottomControls();
    void render();

    CropEditorModel* m_model;
    CropCanvas* m_canvas = nullptr;
    QLabel* m_sizeReadout = nullptr;
    CropZoomBar m_zoomBar;
    QList<QPair<CropEditorModel::RatioChip, QPushButton*>> m_chips;
    QCheckBox* m_lock = nullptr;
};
