#include "Shared/Components/WrappedLabel.h"

#include <QResizeEvent>

WrappedLabel::WrappedLabel(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
}

int WrappedLabel::textHeight() const
{
    // Before its first layout the label has no width of its own: the width QLabel would ask for.
    const int width = this->width() > 0 && testAttribute(Qt::WA_Resized) ? this->width() : QLabel::sizeHint().width();
    return heightForWidth(width);
}

QSize WrappedLabel::sizeHint() const
{
    return {QLabel::sizeHint().width(), textHeight()};
}

QSize WrappedLabel::minimumSizeHint() const
{
    return {QLabel::minimumSizeHint().width(), textHeight()};
}

void WrappedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Another width may take another number of lines: the layout asks for the height again.
    if (event->oldSize().width() != event->size().width() && textHeight() != height())
        updateGeometry();
}
