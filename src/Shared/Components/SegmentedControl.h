#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QPushButton;

// A row of joined segments of which one is chosen, like a picker shown as buttons. Segments
// are named "<name>-<index>"; the row's accessible name is its label.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    // `titles` are texts already in the reader's language.
    SegmentedControl(const QString& name, const QString& label, const QStringList& titles, QWidget* parent = nullptr);

    int currentIndex() const;
    void setCurrentIndex(int index);
    QPushButton* segment(int index) const;
    int count() const;

signals:
    // The user chose a segment.
    void activated(int index);

private:
    QButtonGroup* m_group;
};
