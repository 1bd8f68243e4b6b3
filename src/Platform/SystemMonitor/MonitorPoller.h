#pragma once

#include "Platform/SystemMonitor/MonitorDataSource.h"
#include "Platform/SystemMonitor/SystemResourceSnapshot.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

// A monitoring page's polling loop: once started it asks for the hardware description,
// then for a snapshot, and 1.5 s after each snapshot for the next one, until stopped. A
// result that arrives after `stop()` (or after the poller is gone) is dropped, so a page
// that was hidden never receives a late sample. While its page cannot be seen (the exposure
// rule says no) it takes no sample: it rests, looking at the rule again at every tick, and
// samples at once when told the page came back. Stopping or resting asks the source to
// release the files it keeps open between samples.
class MonitorPoller : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 1500;

    explicit MonitorPoller(MonitorDataSource source, QObject* parent = nullptr);
    ~MonitorPoller() override;

    void start();
    void stop();
    // Started and not stopped (its page is shown), whether or not it rests.
    bool isActive() const { return m_active; }
    // Active and taking samples: its page can be seen.
    bool isSampling() const { return m_active && !m_resting; }
    // Whether the page shows processes now; without them the samples skip the process list
    // (when the source offers that). On by default.
    void setProcessesWanted(bool wanted) { m_processesWanted = wanted; }
    // Whether the page can be seen now; none: always.
    void setExposureRule(std::function<bool()> isExposed) { m_isExposed = std::move(isExposed); }
    // The page's exposure may have changed: rest at once, or sample at once.
    void exposureChanged();
    // Keeps its owner's last hardware description and sample current, calling `changed` after
    // each arrival. The two fields belong to the owner, which outlives the poller.
    void keepCurrent(std::optional<SystemHardwareInfo>& hardwareInfo, std::optional<SystemResourceSnapshot>& snapshot,
                     std::function<void()> changed);

Q_SIGNALS:
    void hardwareInfoArrived(const SystemHardwareInfo& info);
    void snapshotArrived(const SystemResourceSnapshot& snapshot);

private:
    void fetchSnapshot();
    bool exposed() const { return !m_isExposed || m_isExposed(); }
    void rest();
    void release();

    MonitorDataSource m_source;
    std::function<bool()> m_isExposed;
    QTimer m_timer;
    bool m_active = false;
    bool m_resting = false;
    bool m_waiting = false; // a request of this generation has not answered yet
    bool m_processesWanted = true;
    // Bumped by every start and stop; a reply of an older generation is stale.
    quint64 m_generation = 0;
};
