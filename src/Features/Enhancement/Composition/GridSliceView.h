#pragma once

#include "Features/Enhancement/Composition/GridSliceModel.h"

#include <QPointer>
#include <QWidget>

class PhotoPickerCard;
class PrimaryToolActionButton;
class ProcessingErrorView;
class ProcessingResultCard;
class ProcessingResultSlot;
class QCheckBox;
class QLabel;
class QPushButton;

// The photo with the cut lines and posting numbers of a grid drawn over it.
class GridSlicePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxHeight = 260;
    explicit GridSlicePreview(QWidget* parent = nullptr);
    void setPhoto(const QImage& photo);
    void setGrid(int columns, int rows);
    // Where the fitted photo lies (what the lines divide).
    QRectF photoRect() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_photo;
    int m_columns = 3;
    int m_rows = 3;
};

// The screen of the "grid-slice" tool: pick one photo, choose one of six grids and the square
// cut, see where it will be cut, and write numbered JPEG tiles. A thin view over GridSliceModel.
class GridSliceView : public QWidget {
    Q_OBJECT
public:
    explicit GridSliceView(QWidget* parent = nullptr);
    // A model of the caller's (tests); the view takes ownership.
    explicit GridSliceView(GridSliceModel* model, QWidget* parent = nullptr);

    GridSliceModel* model() const { return m_model; }
    ProcessingResultCard* resultCard() const;
    GridSlicePreview* preview() const { return m_preview; }

private:
    void build();
    void render();

    GridSliceModel* m_model;
    PhotoPickerCard* m_picker = nullptr;
    QWidget* m_loaded = nullptr;
    GridSlicePreview* m_preview = nullptr;
    QList<QPushButton*> m_presets;
    QCheckBox* m_square = nullptr;
    PrimaryToolActionButton* m_action = nullptr;
    QWidget* m_results = nullptr;
    QLabel* m_resultNote = nullptr;
    ProcessingResultSlot* m_resultSlot = nullptr;
    QPointer<ProcessingErrorView> m_errorView;
};
