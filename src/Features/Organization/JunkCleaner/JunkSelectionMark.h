#pragma once

#include <QWidget>

// The round selection mark of a group or an item: empty ring, a half-tone dot for a partly
// selected group, or the filled accent circle with a tick.
class JunkSelectionMark : public QWidget {
    Q_OBJECT
public:
    enum class Mark { none, some, all };

    // `frame` is the widget's side, `circle` the ring's diameter, `tick` the tick's size.
    JunkSelectionMark(int frame, int circle, int tick, double emptyRingOpacity, QWidget* parent = nullptr);

    Mark mark() const { return m_mark; }
    void setMark(Mark mark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_circle;
    int m_tick;
    double m_emptyRingOpacity;
    Mark m_mark = Mark::none;
};
