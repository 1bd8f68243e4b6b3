#pragma once

#include "Core/Models/JunkItem.h"
#include "Core/Models/ToolStateModel.h"
#include "Core/Services/JunkCleanerJobs.h"
#include "Platform/SystemMonitor/MonitorDataSource.h"
#include "Platform/SystemMonitor/SystemResourceSnapshot.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class MonitorPoller;

// The health scan card's phase and what it found or did. Amounts are only ever measured
// ones: the junk found and removed on disk, the used-memory drop the monitor measured; the
// memory figure of a scan is an estimate and is kept apart from them.
struct HomeHealthScanState {
    enum class Phase { idle, scanning, scanned, cleaning, cleaned };

    Phase phase = Phase::idle;
    // Scanning / cleaning.
    QString step; // in the chosen language
    double progress = 0;
    // Scanned: what the junk cleaner would preselect (safe and not modified within a day).
    QList<JunkItem> items;
    qint64 junkBytes = 0;
    std::optional<QString> junkError;          // the scan failed: nothing is offered for removal
    std::optional<qint64> memoryEstimateBytes; // none: memory could not be read
    // Cleaned.
    qint64 removedBytes = 0; // deleted for good
    qint64 trashedBytes = 0; // moved to the Trash, still on the disk
    int removedCount = 0;
    int failedCount = 0;
    QStringList failures;                  // one line per item left in place, with the reason
    std::optional<QString> cleanError;     // the removal job itself failed
    std::optional<qint64> memoryDropBytes; // measured drop in used memory after the boost

    friend bool operator==(const HomeHealthScanState&, const HomeHealthScanState&) = default;
};

// The home page without its widgets: the polled monitor sample and hardware description,
// the pulse card's expansion and boost, and the health scan and clean. Lives on the GUI
// thread; every change ends with stateChanged(). Results of jobs reach it through watchers
// it owns, so a job that outlives the page writes nowhere.
class HomeDashboardModel : public ToolStateModel {
    Q_OBJECT
public:
    struct State {
        std::optional<SystemResourceSnapshot> snapshot;
        std::optional<SystemHardwareInfo> hardwareInfo;
        bool isExpanded = false;
        bool isBoosting = false;
        std::optional<QString> boostFeedback;
        HomeHealthScanState scan;
    };

    // Over a junk cleaner service of its own and the shared monitor.
    explicit HomeDashboardModel(QObject* parent = nullptr);
    HomeDashboardModel(JunkCleanerJobs jobs, MonitorDataSource monitor, QObject* parent = nullptr);
    ~HomeDashboardModel() override;

    const State& state() const { return m_state; }

    // The page came on screen / left it: polling starts (hardware first, then a sample every
    // 1.5 s) or stops.
    void appear();
    void disappear();
    bool isPolling() const;
    // Whether the page can be seen now (none: whenever it appeared); while it cannot, polling
    // rests: no samples, and the sampler's files closed.
    void setExposureRule(std::function<bool()> isExposed);
    // The page's exposure may have changed.
    void exposureChanged();
    // Polling and not resting.
    bool isSampling() const;

    // Ignored while a scan or a clean runs.
    void performQuickScan();
    // What the clean will remove, for the user to see first.
    QStringList cleanPreviewPaths() const;
    // Removes the scanned items through the junk cleaner (its re-checks and removal guard),
    // then runs the boost; only from the scanned phase.
    void executeQuickClean();

    // One boost at a time; its message stays until the next boost or `feedbackDurationMs`.
    void triggerTurboBoost();
    void toggleExpanded();

    // The pauses between the scan's first steps and how long a boost message stays (tests).
    void setStepDelayMs(int ms) { m_stepDelayMs = ms; }
    void setFeedbackDurationMs(int ms) { m_feedbackDurationMs = ms; }

private:
    void setScanning(const QString& stepKey, double progress);
    void scanJunk();
    void finishJunkScan(const QList<JunkItem>& items, const std::optional<QString>& error);
    void estimateMemory();
    void boostAfterClean();

    JunkCleanerJobs m_jobs;
    MonitorDataSource m_monitor;
    MonitorPoller* m_poller;
    State m_state;
    QFuture<void> m_activeJunkJob;
    quint64 m_boostGeneration = 0;
    int m_stepDelayMs = 400;
    int m_feedbackDurationMs = 4000;
};
