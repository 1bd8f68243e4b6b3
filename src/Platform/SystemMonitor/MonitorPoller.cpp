/*
 * Runs a cycle of request, reply and pause: `start` asks for the hardware, its reply asks for a
 * sample, and each accepted sample arms a single-shot timer that leads back to `fetchSnapshot`.
 * `m_waiting` keeps a second request of the same generation from going out, and `m_generation`,
 * captured by each request, tells a live reply from one cut off by `stop`. `m_resting` marks a
 * hidden page, for which only the timer keeps turning.
 */
#include "Platform/SystemMonitor/MonitorPoller.h"

#include "Core/Services/FutureDelivery.h"

MonitorPoller::MonitorPoller(MonitorDataSource source, QObject* parent) : QObject(parent), m_source(std::move(source))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MonitorPoller::fetchSnapshot);
}

MonitorPoller::~MonitorPoller()
{
    stop();
}

void MonitorPoller::start()
{
    if (m_active)
        return;
    m_active = true;
    m_resting = false;
    m_waiting = true;
    const quint64 generation = ++m_generation;
    deliverResult(m_source.fetchHardwareInfo(), this, [this, generation](const SystemHardwareInfo& info) {
        if (generation != m_generation)
            return;
        m_waiting = false;
        Q_EMIT hardwareInfoArrived(info);
        fetchSnapshot();
    });
}

void MonitorPoller::stop()
{
    // Read before the flags change: a resting poller has released its files already.
    const bool wasSampling = m_active && !m_resting;
    m_active = false;
    m_waiting = false;
    ++m_generation;
    m_timer.stop();
    if (wasSampling)
        release();
}

void MonitorPoller::exposureChanged()
{
    if (!m_active)
        return;
    if (!exposed()) {
        rest();
    } else if (m_resting && !m_waiting) {
        // The pending tick is cancelled, or it could ask again while this sample is under way.
        m_timer.stop();
        fetchSnapshot();
    }
}

void MonitorPoller::rest()
{
    if (!m_resting) {
        m_resting = true;
        // Released after any sample still on its way.
        release();
    }
    // A page uncovered or scrolled back into view says nothing: the rule is asked again at the
    // next tick (an answer on its way starts the tick itself).
    if (!m_waiting)
        m_timer.start();
}

void MonitorPoller::release()
{
    if (m_source.releaseKeptFiles)
        m_source.releaseKeptFiles();
}

void MonitorPoller::fetchSnapshot()
{
    // A slot of `hardwareInfoArrived` may have called `stop` just before this runs.
    if (!m_active)
        return;
    if (!exposed()) {
        rest();
        return;
    }
    m_resting = false;
    m_waiting = true;
    const quint64 generation = m_generation;
    // Read anew for each request, so a page that starts showing processes gets them with the next
    // request.
    const bool summary = !m_processesWanted && m_source.fetchSummary;
    deliverResult(summary ? m_source.fetchSummary() : m_source.fetchSnapshot(), this,
                  [this, generation](const SystemResourceSnapshot& snapshot) {
                      if (generation != m_generation)
                          return;
                      m_waiting = false;
                      Q_EMIT snapshotArrived(snapshot);
                      // The pause counts from the arrival, so a slow sample never makes samples pile up.
                      m_timer.start();
                  });
}

void MonitorPoller::keepCurrent(std::optional<SystemHardwareInfo>& hardwareInfo,
                                std::optional<SystemResourceSnapshot>& snapshot, std::function<void()> changed)
{
    connect(this, &MonitorPoller::hardwareInfoArrived, this, [&hardwareInfo, changed](const SystemHardwareInfo& info) {
        // Stored before `changed` runs, so the callback reads the new value.
        hardwareInfo = info;
        changed();
    });
    connect(this, &MonitorPoller::snapshotArrived, this, [&snapshot, changed](const SystemResourceSnapshot& sample) {
        snapshot = sample;
        changed();
    });
}
