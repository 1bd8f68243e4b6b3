#pragma once

#include "Features/Organization/AppUninstaller/AppUninstallerScreenModel.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

// Dims the whole screen and holds the card of a running removal: icon, spinner, title and
// the current step. It takes every click, so nothing beneath can be used meanwhile.
class AppUninstallProgressOverlay : public QWidget {
    Q_OBJECT
public:
    explicit AppUninstallProgressOverlay(QWidget* parent);
    void show(const InstalledAppItem& target, const QString& step);
    void setStep(const QString& step);
    QString stepText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_card;
    QVBoxLayout* m_iconSlot;
    QLabel* m_title;
    QLabel* m_step;
};

// Dims the screen and shows what a removal did: the outcome, the freed space, the counts,
// the error, each item that stayed, a reveal button, the stronger means when they apply, and
// Done. A click on the dimmed area or Escape closes it like Done.
class AppUninstallResultModal : public QWidget {
    Q_OBJECT
public:
    explicit AppUninstallResultModal(QWidget* parent);
    void present(const AppUninstallerScreenModel::ResultPresentation& presentation);

signals:
    void closeRequested();
    void revealRequested(const QString& path);
    void escalationRequested(AppUninstallEngine::Escalation mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* m_card;
    QVBoxLayout* m_column;
};
