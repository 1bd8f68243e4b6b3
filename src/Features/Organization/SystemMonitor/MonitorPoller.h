#pragma once

#include "Features/Organization/SystemMonitor/MonitorDataSource.h"
#include "Features/Organization/SystemMonitor/SystemResourceSnapshot.h"

#include <QObject>
#include <QTimer>

// The monitor screen's polling loop: once started it asks for the hardware description,
// then for a snapshot, and 1.5 s after each snapshot for the next one, until stopped. A
// result that arrives after `stop()` (or after the poller is gone) is dropped, so a page
// that was hidden never receives a late sample.
class MonitorPoller : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 1500;

    explicit MonitorPoller(MonitorDataSource source, QObject* parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return m_active; }
    // Whether the page shows processes now; without them the samples skip the process list
    // (when the source offers that). On by default.
    void setProcessesWanted(bool wanted) { m_processesWanted = wanted; }

Q_SIGNALS:
    void hardwareInfoArrived(const SystemHardwareInfo& info);
    void snapshotArrived(const SystemResourceSnapshot& snapshot);

private:
    void fetchSnapshot();

    MonitorDataSource m_source;
    QTimer m_timer;
    bool m_active = false;
    bool m_processesWanted = true;
    // Bumped by every start and stop; a reply of an older generation is stale.
    quint64 m_generation = 0;
};
