#pragma once

#include <QAbstractButton>

class QColor;
class QPen;

// An area that a press or a drop of files fills: a button whose outline shows whether a drag
// hovers over it. It is as large as its layout asks.
class DropZoneButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

    void setTargeted(bool targeted);
    bool isTargeted() const { return m_targeted; }
    QSize sizeHint() const override;

protected:
    // The outline's pen: dashes of 6 and gaps of 4 points, whatever its width.
    static QPen dashedPen(const QColor& color, double width);

private:
    bool m_targeted = false;
};
