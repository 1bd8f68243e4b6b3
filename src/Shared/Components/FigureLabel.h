#pragma once

#include <QLabel>

// A label for a figure that changes while the screen stays (a speed, a percentage, a size):
// its box only ever grows, to the widest text it has shown, so a new value that is narrower,
// or no wider, repaints the label alone instead of laying out the whole page again.
class FigureLabel : public QLabel {
    Q_OBJECT
public:
    explicit FigureLabel(QWidget* parent = nullptr);

    // Shows `text`; does nothing when it is the text shown.
    void setFigure(const QString& text);
};
