#pragma once

#include "Core/Models/ProcessedItem.h"

#include <QWidget>

class QLabel;

// Stands in the history list when the chosen category holds no file: the category's
// symbol and name, and a way back to all files.
class RecentEmptyFilterView : public QWidget {
    Q_OBJECT
public:
    explicit RecentEmptyFilterView(QWidget* parent = nullptr);
    void setCategory(ProcessedFileCategory category);
    QString message() const;

Q_SIGNALS:
    void viewAllRequested();

private:
    QLabel* m_symbol;
    QLabel* m_message;
};
