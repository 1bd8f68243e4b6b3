#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// The page of an open tool: a back bar whose button names the selected destination, followed
// by the screen's navigation title (its window title, when it has one), and the tool's
// screen below it, at most 860 wide and centred.
class ToolPageView : public QWidget {
    Q_OBJECT
public:
    ToolPageView(const QString& toolID, const QString& backButtonLabel, QWidget* parent = nullptr);

    QPushButton* backButton() const { return m_back; }
    QWidget* screen() const { return m_screen; }
    QLabel* titleLabel() const { return m_title; }
    const QString& toolID() const { return m_toolID; }

Q_SIGNALS:
    void backRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showScreenTitle();

    QString m_toolID;
    QPushButton* m_back = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_screen = nullptr;
};
