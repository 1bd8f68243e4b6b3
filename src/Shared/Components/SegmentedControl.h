#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QPushButton;

// A row of joined segments of which one is chosen, like a picker shown as buttons. Segments
// are named "<name>-<index>" unless named otherwise; the row's accessible name is its label.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    // `titles` are texts already in the reader's language; `segmentNames` name the segments
    // in order (a segment without one is "<name>-<index>").
    SegmentedControl(const QString& name, const QString& label, const QStringList& titles, QWidget* parent = nullptr,
                     const QStringList& segmentNames = {});

    int currentIndex() const;
    void setCurrentIndex(int index);
    QPushButton* segment(int index) const;
    int count() const;
    // The exclusive group of the segments, ids by index.
    QButtonGroup* group() const { return m_group; }

signals:
    // The user chose a segment.
    void activated(int index);

private:
    QButtonGroup* m_group;
};
