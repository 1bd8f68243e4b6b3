#pragma once

#include "Features/Home/HomeCardStyle.h"
#include "Features/Home/HomeDashboardModel.h"

#include <QPointer>

#include <optional>

class JunkCleanConfirmationDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The one-click health scan card: its five phases drawn from the model's scan state. The
// clean asks first, listing every path it will remove.
class HomeHealthScanCard : public HomeCardFrame {
    Q_OBJECT
public:
    explicit HomeHealthScanCard(HomeDashboardModel* model, QWidget* parent = nullptr);

    void render();
    // The open confirmation of a clean, if any.
    JunkCleanConfirmationDialog* confirmation() const;

private:
    void requestClean();

    HomeDashboardModel* m_model;
    QLabel* m_title;
    QLabel* m_badge;
    QLabel* m_check;
    QLabel* m_amount;
    QLabel* m_subtitle;
    QStackedWidget* m_controls;
    QProgressBar* m_progress;
    QPushButton* m_clean;
    QWidget* m_details;
    QLabel* m_junkChip;
    QLabel* m_memoryChip;
    QLabel* m_report;
    QPointer<JunkCleanConfirmationDialog> m_dialog;
    // The scan state shown: monitor samples arrive every 1.5 s and change none of it.
    std::optional<HomeHealthScanState> m_shown;
};
