#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// A running job's share done, as a percentage, beside its cancel button. Named
// "<prefix>-progress", with "<prefix>-progress-text" and "<prefix>-cancel".
class ProgressCancelRow : public QWidget {
    Q_OBJECT
public:
    explicit ProgressCancelRow(const QString& prefix, QWidget* parent = nullptr);

    // `share` from 0 to 1.
    void setProgress(double share);
    QString text() const;

signals:
    void cancelRequested();

private:
    QLabel* m_text;
    QPushButton* m_cancel;
};
