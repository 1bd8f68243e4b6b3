#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

// A 9 px bar of coloured segments, 2 px apart, from the left edge, each at least 4 px wide
// and clipped to one rounded outline.
class SegmentedUsageBar : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        double fraction = 0.0;
        QColor color;
    };

    explicit SegmentedUsageBar(QWidget* parent = nullptr);

    void setSegments(const QList<Segment>& segments);
    const QList<Segment>& segments() const { return m_segments; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Segment> m_segments;
};
