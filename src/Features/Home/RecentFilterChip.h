#pragma once

#include "Core/Models/ProcessedItem.h"

#include <QAbstractButton>

// One category chip of the history screen: symbol, title and, when the category holds
// files, a count badge, on a capsule filled with the history accent when chosen.
class RecentFilterChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit RecentFilterChip(ProcessedFileCategory category, QWidget* parent = nullptr);

    ProcessedFileCategory category() const { return m_category; }
    int count() const { return m_count; }
    bool isChosen() const { return m_chosen; }
    void setState(int count, bool chosen);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProcessedFileCategory m_category;
    int m_count = 0;
    bool m_chosen = false;
};
