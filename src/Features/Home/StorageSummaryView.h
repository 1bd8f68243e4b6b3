#pragma once

#include "Features/Home/StorageSummary.h"

#include <QWidget>

// The storage card at the top of the history list: how many files and how much space,
// a bar split by category and a legend of the categories' sizes. Painted from the figures
// it is given; no state and no actions.
class StorageSummaryView : public QWidget {
    Q_OBJECT
public:
    explicit StorageSummaryView(QWidget* parent = nullptr);

    void setSummary(const StorageSummary& summary);
    const StorageSummary& summary() const { return m_summary; }
    // "n files · size" as the header shows it.
    QString summaryText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StorageSummary m_summary;
};
