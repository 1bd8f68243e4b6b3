#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Features/Organization/SystemMonitor/MonitorActionConfirmationType.h"
#include "Platform/SystemMonitor/MonitorDataSource.h"
#include "Platform/SystemMonitor/SystemResourceSnapshot.h"

#include <QObject>
#include <QString>

#include <optional>

class MonitorPoller;

// The system monitor screen without its widgets: the polled sample and hardware description,
// the tab and sort choices, the expanded process and its cache size, the boost, the speed test
// and the confirmations the user may switch off (kept in the settings). Lives on the GUI
// thread; every change ends with stateChanged(). Results of work that ends after the model is
// gone are dropped.
class SystemMonitorScreenModel : public ToolStateModel {
    Q_OBJECT
public:
    struct State {
        std::optional<SystemResourceSnapshot> snapshot;
        std::optional<SystemHardwareInfo> hardwareInfo;
        int selectedTab = 0;   // 0: process ranking, else hardware
        int processSortBy = 0; // 0: memory, else processor use
        bool isBoosting = false;
        std::optional<QString> boostFeedback;
        bool isRunningSpeedTest = false;
        std::optional<QString> speedTestResult;
        std::optional<qint32> expandedProcessID;
        std::optional<qint64> selectedProcessCacheSize;
        std::optional<MonitorActionConfirmationType> activeConfirmation;
    };

    explicit SystemMonitorScreenModel(MonitorDataSource source, QObject* parent = nullptr);
    ~SystemMonitorScreenModel() override;

    const State& state() const { return m_state; }
    // Sampling: started and stopped by the screen, resting while it cannot be seen.
    MonitorPoller* poller() const { return m_poller; }

    // Whether the user chose not to be asked before `type` again.
    static bool skipsConfirmation(MonitorActionConfirmationType type);
    // The confirmation of `type` is open (none: it closed).
    void setActiveConfirmation(std::optional<MonitorActionConfirmationType> type);
    // The user agreed to `type`, and with `rememberChoice` asked not to be asked again.
    void confirm(MonitorActionConfirmationType type, bool rememberChoice);
    // Asks again before every action, and says so.
    void restoreConfirmations();
    // The boost or the jump to the junk cleaner, without asking.
    void perform(MonitorActionConfirmationType type);

    void triggerTurboBoost();
    void runQuickSpeedTest();
    void dismissFeedback();
    void selectTab(int index);
    void setProcessSortBy(int sortBy);
    // The processor card's action: the process ranking, largest processor use first.
    void showProcessorRanking();
    // Expands the process (measuring its cache folder) or folds it when it was expanded.
    void toggleProcess(qint32 id);

private:
    void checkProcessCache(const ProcessMemoryInfo& process);

    MonitorDataSource m_source;
    MonitorPoller* m_poller;
    State m_state;
    quint64 m_cacheGeneration = 0; // a cache size of an older expansion is dropped
};
