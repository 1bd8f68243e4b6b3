#pragma once

#include "Features/Enhancement/Composition/PhotoToolScreen.h"
#include "Features/Enhancement/Composition/GridSliceModel.h"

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
class GridSliceView : public PhotoToolView<GridSliceModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit GridSliceView(GridSliceModel* model = nullptr, QWidget* parent = nullptr);

    GridSlicePreview* preview() const { return m_preview; }

private:
    void build() override;
    void render() override;

    QWidget* m_loaded = nullptr;
    GridSlicePreview* m_preview = nullptr;
    QList<QPushButton*> m_presets;
    QCheckBox* m_square = nullptr;
    QWidget* m_results = nullptr;
    QLabel* m_resultNote = nullptr;
};
