/*
 * Paints a checkerboard cell by cell, over the widget's own rectangle or, through the static
 * paint, into an area of another painter.
 */
#include "Shared/Components/TransparencyCheckerboard.h"

#include "Shared/AppTheme.h"
#include "Shared/ResultPreviewLayout.h"

#include <QPainter>

TransparencyCheckerboard::TransparencyCheckerboard(QWidget* parent) : QWidget(parent)
{
    // Clicks and drags go on to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TransparencyCheckerboard::paint(QPainter& painter, const QRectF& area)
{
    using namespace ResultPreviewLayout;
    const CheckerboardGrid grid = checkerboardGrid(area.size());
    const QColor grey = AppTheme::srgb(0.557, 0.557, 0.576, 0.24);
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            // Cells count from the area's corner, so the pattern moves with it: row 1, column 2
            // starts 32 right and 16 down.
            const QRectF cell(area.x() + column * kCheckerboardCell, area.y() + row * kCheckerboardCell,
                              kCheckerboardCell, kCheckerboardCell);
            painter.fillRect(cell, checkerboardCellIsWhite(row, column) ? QColor(Qt::white) : grey);
        }
    }
    painter.restore();
}

void TransparencyCheckerboard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}
