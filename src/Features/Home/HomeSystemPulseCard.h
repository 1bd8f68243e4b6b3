#pragma once

#include "Features/Home/HomeCardStyle.h"
#include "Features/Home/SidebarDestination.h"
#include "Platform/SystemMonitor/SystemResourceSnapshot.h"

#include <QList>

#include <optional>

class GaugeRingView;
class HomeDashboardModel;
class NetworkWaveView;
class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

// The live pulse card: processor, memory and disk gauges with the boost and junk-cleaner
// buttons, the current speeds, and on demand the network chart and the three programs that
// hold the most memory; the boost's measured result below.
class HomeSystemPulseCard : public HomeCardFrame {
    Q_OBJECT
public:
    explicit HomeSystemPulseCard(HomeDashboardModel* model, QWidget* parent = nullptr);

    void render();

Q_SIGNALS:
    void toolRequested(const QString& toolID);
    void destinationRequested(const SidebarDestination& destination);

private:
    struct Gauge {
        GaugeRingView* ring = nullptr;
        QLabel* value = nullptr;
    };

    Gauge addGauge(QLayout* row, const QString& name, const QString& titleKey);
    QWidget* buildDetails();
    void renderProcesses(const QList<ProcessMemoryInfo>& top);
    void setBoostSymbol(const QString& symbol, double degrees);
    static void holdSize(QLabel* label, const QString& widest);

    HomeDashboardModel* m_model;
    QWidget* m_loading;
    QWidget* m_gauges;
    Gauge m_cpu;
    Gauge m_memory;
    Gauge m_disk;
    QPushButton* m_boost;
    // Turns the boost's symbol while a boost runs.
    QVariantAnimation* m_spin;
    QLabel* m_download;
    QLabel* m_upload;
    QToolButton* m_expand;
    // The boost and expansion states the symbols were last drawn for (samples change neither).
    std::optional<bool> m_shownBoosting;
    std::optional<bool> m_shownExpanded;
    QWidget* m_details;
    NetworkWaveView* m_wave;
    QVBoxLayout* m_processRows;
    QList<ProcessMemoryInfo> m_shownProcesses;
    QWidget* m_feedback;
    QLabel* m_feedbackText;
};
