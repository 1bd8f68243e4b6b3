#pragma once

#include "Shared/Components/DetailNavigation.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

// The page of an open tool: a back bar whose button names the selected destination, followed
// by the screen's navigation title (its window title, when it has one), and the tool's
// screen below it, at most 860 wide and centred. A screen may push further screens on top;
// back (and Escape) then returns to the one below, as it was.
class ToolPageView : public QWidget, public DetailNavigation {
    Q_OBJECT
public:
    ToolPageView(const QString& toolID, const QString& backButtonLabel, QWidget* parent = nullptr);

    QPushButton* backButton() const { return m_back; }
    // The screen in view (the top of the stack).
    QWidget* screen() const;
    // How many screens are stacked (1 without pushes).
    int depth() const;
    void pushScreen(QWidget* screen) override;
    // Shows the screen below the top one; false when only the tool's own screen is left.
    bool popScreen();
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
    QStackedWidget* m_stack = nullptr;
};
