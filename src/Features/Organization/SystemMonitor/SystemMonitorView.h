#pragma once

#include "Features/Organization/SystemMonitor/SystemMonitorScreenModel.h"
#include "Platform/SystemMonitor/MonitorDataSource.h"
#include "Platform/SystemMonitor/SystemResourceSnapshot.h"
#include "Shared/MonitorDisplay.h"
#include "Shared/Components/ToolScreen.h"

#include <QList>
#include <QPointer>

#include <optional>

class GaugeRingView;
class MonitorConfirmationDialog;
class NetworkWaveView;
class ProcessRowView;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SegmentedUsageBar;

// The system monitor screen: draws what its model (SystemMonitorScreenModel) samples every 1.5 s
// while the page can be seen: the status bar, the rings, the network and memory cards, and
// either the process ranking or the hardware tiles. The boost and the jump to the junk cleaner
// sit behind confirmations the user may switch off.
class SystemMonitorView : public ToolScreenView<SystemMonitorScreenModel> {
    Q_OBJECT
public:
    using State = SystemMonitorScreenModel::State;

    // Over the shared monitoring service.
    explicit SystemMonitorView(QWidget* parent = nullptr);
    explicit SystemMonitorView(MonitorDataSource source, QWidget* parent = nullptr);
    ~SystemMonitorView() override;

    const State& state() const;
    // Shown (polling), and taking samples: the page can be seen.
    bool isPolling() const;
    bool isSampling() const;

    // The requests behind the screen's buttons.
    void requestMemoryBoost();
    void requestJunkClean();
    void triggerTurboBoost();
    void runQuickSpeedTest();
    void restoreConfirmations();
    void selectTab(int index);
    void setProcessSortBy(int sortBy);
    void toggleProcess(qint32 id);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct RingCardWidgets {
        QWidget* card = nullptr;
        GaugeRingView* ring = nullptr;
        QLabel* title = nullptr;
        QLabel* value = nullptr;
        QLabel* subtitle = nullptr;
        QPushButton* action = nullptr;
    };

    void build() override;
    QWidget* buildLoadingCard();
    QWidget* buildStatusBar();
    QWidget* buildRingCard(RingCardWidgets& widgets, const QString& name);
    QWidget* buildNetworkCard();
    QWidget* buildMemoryCard();
    QWidget* buildTabRow();
    QWidget* buildProcessSection();
    QWidget* buildHardwareSection();
    QWidget* buildFeedbackCard();

    void render() override;
    void renderStatusBar(const SystemResourceSnapshot& snapshot);
    void renderRings(const SystemResourceSnapshot& snapshot);
    void renderRingCard(RingCardWidgets& widgets, const MonitorDisplay::RingCard& card);
    void renderNetwork(const SystemResourceSnapshot& snapshot);
    void renderMemory(const SystemResourceSnapshot& snapshot);
    void renderProcesses(const SystemResourceSnapshot& snapshot);
    void renderHardware();

    // Runs `type` at once when the user switched its confirmation off, else asks first.
    void request(MonitorActionConfirmationType type);
    void openConfirmation(MonitorActionConfirmationType type);

    QPointer<MonitorConfirmationDialog> m_dialog;

    QWidget* m_loadingCard = nullptr;
    QWidget* m_liveSections = nullptr;
    QWidget* m_feedbackCard = nullptr;
    QLabel* m_feedbackText = nullptr;

    QLabel* m_modelName = nullptr;
    QLabel* m_chipBadge = nullptr;
    QLabel* m_osVersion = nullptr;
    QLabel* m_thermalPill = nullptr;
    QLabel* m_thermalDot = nullptr;
    QWidget* m_thermal = nullptr;
    QLabel* m_uptime = nullptr;
    QPushButton* m_restoreButton = nullptr;
    QPushButton* m_boostButton = nullptr;

    RingCardWidgets m_cpuCard;
    RingCardWidgets m_memoryCard;
    RingCardWidgets m_diskCard;
    RingCardWidgets m_powerCard;

    QPushButton* m_speedTestButton = nullptr;
    QLabel* m_downloadSpeed = nullptr;
    QLabel* m_uploadSpeed = nullptr;
    NetworkWaveView* m_wave = nullptr;
    QLabel* m_localIP = nullptr;
    QLabel* m_interface = nullptr;
    QLabel* m_totals = nullptr;

    QLabel* m_memoryTotal = nullptr;
    SegmentedUsageBar* m_memoryBar = nullptr;
    QList<QLabel*> m_memoryLegend;
    QLabel* m_diskTotal = nullptr;
    SegmentedUsageBar* m_diskBar = nullptr;
    QLabel* m_diskUsedLegend = nullptr;
    QLabel* m_diskFreeLegend = nullptr;

    QPushButton* m_processTab = nullptr;
    QPushButton* m_hardwareTab = nullptr;
    QWidget* m_processSection = nullptr;
    QPushButton* m_sortMemory = nullptr;
    QPushButton* m_sortCpu = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<ProcessRowView*> m_rows;
    QWidget* m_hardwareSection = nullptr;
    QWidget* m_hardwareContent = nullptr;
    QList<QLabel*> m_hardwareValues;
};
