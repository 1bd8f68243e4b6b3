#include "Shared/Components/FigureLabel.h"

#include <algorithm>

FigureLabel::FigureLabel(QWidget* parent) : QLabel(parent) {}

void FigureLabel::setFigure(const QString& text)
{
    if (text == this->text())
        return;
    // A fixed size keeps QLabel::setText from asking the layouts above for a new layout.
    setText(text);
    const QSize hint = sizeHint();
    if (minimumWidth() != maximumWidth() || hint.width() > width() || hint.height() != height())
        setFixedSize(std::max(hint.width(), minimumWidth() == maximumWidth() ? width() : 0), hint.height());
}
