#pragma once

#include "Features/Home/HomeCardStyle.h"
#include "Features/Home/HomeDashboardDisplay.h"

#include <optional>

class QLabel;
class QPushButton;

// The one banner under the pulse card: disk nearly full, memory pressure, healthy, or
// figures that could not be read; the first two carry their remedy.
class HomeHealthBanner : public HomeCardFrame {
    Q_OBJECT
public:
    explicit HomeHealthBanner(QWidget* parent = nullptr);

    void setSnapshot(const SystemResourceSnapshot& snapshot);
    HomeDashboardDisplay::Banner::Kind kind() const { return m_kind; }

Q_SIGNALS:
    void cleanRequested();
    void boostRequested();

private:
    HomeDashboardDisplay::Banner::Kind m_kind = HomeDashboardDisplay::Banner::Kind::healthy;
    // What is shown, so that a sample that changes nothing restyles nothing.
    std::optional<HomeDashboardDisplay::BannerFigures> m_shown;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_detail;
    QPushButton* m_action;
};
