#pragma once

#include <QObject>

class QBoxLayout;
class QWidget;

// Stands a bar's two halves side by side where the bar is wide enough for both and one above
// the other where it is not, so the bar never asks for more width than its wider half. `row` is
// the bar's own layout holding `lead` then `trail`; the wrap lives as long as the bar.
class HalvesWrap : public QObject {
    Q_OBJECT
public:
    HalvesWrap(QWidget* bar, QBoxLayout* row, QWidget* lead, QWidget* trail);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* m_bar;
    QBoxLayout* m_row;
    QWidget* m_lead;
    QWidget* m_trail;
};
