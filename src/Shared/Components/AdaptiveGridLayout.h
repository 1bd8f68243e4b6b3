#pragma once

#include <QLayout>
#include <QList>

// A grid whose columns are as many as fit at a minimum width (or the widest shown item's minimum
// width, when that is wider), sharing the width equally.
// Items that expand horizontally fill their column; the others keep their preferred width
// and are centred in it. Rows are as tall as their tallest item.
class AdaptiveGridLayout : public QLayout {
    Q_OBJECT
public:
    explicit AdaptiveGridLayout(double minimumColumnWidth, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    double minimumColumnWidth() const { return m_minimumColumnWidth; }
    void setColumnSpacing(int spacing)
    {
        m_columnSpacing = spacing;
        invalidate();
    }
    void setRowSpacing(int spacing)
    {
        m_rowSpacing = spacing;
        invalidate();
    }
    int columnSpacing() const { return m_columnSpacing; }
    int rowSpacing() const { return m_rowSpacing; }
    // The number of columns for the current width (or `width`).
    int columnCount(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;
    double columnMinimum() const;

    QList<QLayoutItem*> m_items;
    double m_minimumColumnWidth;
    int m_columnSpacing = 8;
    int m_rowSpacing = 12;
};
