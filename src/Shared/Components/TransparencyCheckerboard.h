#pragma once

#include <QWidget>

// A white and light-grey checkerboard of 16-pixel cells behind images with transparency.
class TransparencyCheckerboard : public QWidget {
    Q_OBJECT
public:
    explicit TransparencyCheckerboard(QWidget* parent = nullptr);

    // Fills `area` (from its top-left corner) with the checkerboard.
    static void paint(QPainter& painter, const QRectF& area);

protected:
    void paintEvent(QPaintEvent* event) override;
};
