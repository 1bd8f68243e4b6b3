/*
 * Polls as a chain rather than with a repeating timer: the hardware reply triggers the first
 * snapshot request, and each snapshot's arrival arms the single-shot timer for the next. The
 * generation ties a reply to the run that asked for it.
 */
#include "Features/Organization/SystemMonitor/MonitorPoller.h"

#include "Core/Services/FutureDelivery.h"

MonitorPoller::MonitorPoller(MonitorDataSource source, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MonitorPoller::fetchSnapshot);
}

void MonitorPoller::start()
{
    if (m_active)
        return;
    m_active = true;
    // Start, stop and start again move the generation from 1 to 3, so a reply still pending from 1
    // is dropped and no second chain begins.
    const quint64 generation = ++m_generation;
    deliverResult(m_source.fetchHardwareInfo(), this, [this, generation](const SystemHardwareInfo& info) {
        if (generation != m_generation)
            return;
        Q_EMIT hardwareInfoArrived(info);
        fetchSnapshot();
    });
}

void MonitorPoller::stop()
{
    m_active = false;
    ++m_generation;
    m_timer.stop();
}

void MonitorPoller::fetchSnapshot()
{
    // Ends the chain when a receiver calls stop() while handling a signal.
    if (!m_active)
        return;
    const quint64 generation = m_generation;
    const bool summary = !m_processesWanted && m_source.fetchSummary;
    deliverResult(summary ? m_source.fetchSummary() : m_source.fetchSnapshot(), this, [this, generation](const SystemResourceSnapshot& snapshot) {
        if (generation != m_generation)
            return;
        Q_EMIT snapshotArrived(snapshot);
        // The pause counts from the arrival, so a slow sample never makes samples pile up.
        m_timer.start();
    });
}
