/*
 * Redraws a drop area when its drag state changes, and supplies its size and dashed outline.
 */
#include "Shared/Components/DropZoneButton.h"

#include <QColor>
#include <QLayout>
#include <QPen>

void DropZoneButton::setTargeted(bool targeted)
{
    if (m_targeted != targeted) {
        m_targeted = targeted;
        update();
    }
}

QSize DropZoneButton::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

QPen DropZoneButton::dashedPen(const QColor& color, double width)
{
    QPen pen(color, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt counts dashes in pen widths, hence the division: a width of 2 gives {3, 2}, drawn as 6
    // and 4. The width must not be 0.
    pen.setDashPattern({6 / width, 4 / width});
    pen.setMiterLimit(10);
    return pen;
}
