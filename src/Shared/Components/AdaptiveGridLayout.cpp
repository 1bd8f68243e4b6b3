/*
 * Lays out items row by row in equal columns, skipping empty ones such as hidden widgets. One
 * routine, arrange(), does both the measuring and the placing: heightForWidth() runs it without
 * applying anything and setGeometry() runs it with, so the height promised for a width is the
 * height used. The size hints go through the same measurement.
 */
#include "Shared/Components/AdaptiveGridLayout.h"

#include "Shared/ResultPreviewLayout.h"

#include <QWidget>

#include <cmath>

AdaptiveGridLayout::AdaptiveGridLayout(double minimumColumnWidth, QWidget* parent)
    : QLayout(parent), m_minimumColumnWidth(minimumColumnWidth)
{
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    // The layout owns its items; takeAt() returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

double AdaptiveGridLayout::columnMinimum() const
{
    // With a set minimum of 150 and a shown item that needs 180, columns are at least 180 wide.
    double widest = m_minimumColumnWidth;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            widest = std::max(widest, double(item->minimumSize().width()));
    return widest;
}

int AdaptiveGridLayout::columnCount(int width) const
{
    return ResultPreviewLayout::gridColumnCount(width, columnMinimum(), m_columnSpacing);
}

void AdaptiveGridLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int AdaptiveGridLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations AdaptiveGridLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool AdaptiveGridLayout::hasHeightForWidth() const
{
    return true;
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize AdaptiveGridLayout::sizeHint() const
{
    // Prefers room for three columns: a minimum of 160 with spacing 8 gives 3 * 160 + 2 * 8 = 496.
    const int width = int(std::ceil(columnMinimum() * 3 + m_columnSpacing * 2));
    return QSize(width, heightForWidth(width));
}

QSize AdaptiveGridLayout::minimumSize() const
{
    const int width = int(std::ceil(columnMinimum()));
    return QSize(width, heightForWidth(width));
}

void AdaptiveGridLayout::setGeometry(const QRect& rect)
{
    // The base class records the rectangle that geometry() reports.
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const
{
    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            visible.append(item);
    if (visible.isEmpty())
        return 0;
    // The count is a divisor and the step of the row loop, so it must be at least 1.
    const int columns = columnCount(rect.width());
    // Three columns in a width of 500 with spacing 8 get (500 - 16) / 3 = 161.33 each; the
    // fraction is kept so that rounding errors do not add up across the row.
    const double columnWidth = std::max(0.0, (rect.width() - m_columnSpacing * (columns - 1)) / double(columns));
    int y = rect.y();
    for (int start = 0; start < visible.size(); start += columns) {
        const int end = std::min<int>(start + columns, int(visible.size()));
        int rowHeight = 0;
        QList<QSize> sizes;
        for (int i = start; i < end; ++i) {
            QLayoutItem* item = visible.at(i);
            const bool expands = item->expandingDirections() & Qt::Horizontal;
            int width = expands ? int(columnWidth) : std::min(item->sizeHint().width(), int(columnWidth));
            // Lifts an item whose hint is below its minimum width, but not beyond the column, so
            // neighbours do not overlap.
            width = std::max(width, std::min(item->minimumSize().width(), int(columnWidth)));
            const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            sizes.append(QSize(width, height));
            rowHeight = std::max(rowHeight, height);
        }
        // Placing waits until the whole row is measured; items keep their own height and sit at
        // the top of the row.
        if (apply) {
            for (int i = start; i < end; ++i) {
                const int column = i - start;
                const double left = rect.x() + column * (columnWidth + m_columnSpacing);
                const QSize size = sizes.at(column);
                const int x = int(std::lround(left + (columnWidth - size.width()) / 2));
                visible.at(i)->setGeometry(QRect(x, y, size.width(), size.height()));
            }
        }
        y += rowHeight + m_rowSpacing;
    }
    // Takes off the spacing added after the last row: rows of 50 and 60 with spacing 12 give 122,
    // not 134.
    return y - m_rowSpacing - rect.y();
}
