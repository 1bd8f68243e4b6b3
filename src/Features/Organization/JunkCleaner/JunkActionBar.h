#pragma once

#include <QWidget>

class JunkActivitySpinner;
class JunkPressableArea;
class QLabel;

// The foot of the result list: the clean button with the selection's count and size, or,
// while a cleaning runs, the strip with the item number, the current item and the bytes
// freed so far. The button only asks for confirmation.
class JunkActionBar : public QWidget {
    Q_OBJECT
public:
    explicit JunkActionBar(QWidget* parent = nullptr);

    void showButton(int selectedCount, qint64 selectedBytes);
    void showProgress(int index, int total, const QString& itemName, qint64 freedBytes);

    JunkPressableArea* cleanButton() const { return m_button; }
    QString buttonText() const;
    QString progressText() const;

signals:
    void cleanRequested();

private:
    JunkPressableArea* m_button;
    QLabel* m_buttonText;
    QWidget* m_strip;
    JunkActivitySpinner* m_spinner;
    QLabel* m_stripCount;
    QLabel* m_stripItem;
    QLabel* m_stripFreed;
};
