#pragma once

#include <QWidget>

class QPushButton;

// The page of an open tool: a back bar whose button names the selected destination, and
// the tool's screen below it, at most 860 wide and centred.
class MacToolPageView : public QWidget {
    Q_OBJECT
public:
    MacToolPageView(const QString& toolID, const QString& backButtonLabel, QWidget* parent = nullptr);

    QPushButton* backButton() const { return m_back; }
    QWidget* screen() const { return m_screen; }
    const QString& toolID() const { return m_toolID; }

Q_SIGNALS:
    void backRequested();

private:
    QString m_toolID;
    QPushButton* m_back = nullptr;
    QWidget* m_screen = nullptr;
};
