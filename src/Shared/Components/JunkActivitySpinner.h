/*
 * Declares a fixed-size spinner widget whose animation runs between its show and hide events.
 */
#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// An indeterminate round spinner that turns only while visible.
class JunkActivitySpinner : public QWidget {
    Q_OBJECT
public:
    JunkActivitySpinner(int side, const QColor& color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    QVariantAnimation* m_animation;
    // In degrees, as the animation last reported it; paintEvent() derives the arc's start from it.
    double m_angle = 0;
};
