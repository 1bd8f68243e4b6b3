/*
 * Keeps the home page's state and moves it through monitor polling, the health scan and clean, and
 * the memory boost. A scan runs as a chain of callbacks: junk scan, memory estimate, then the
 * scanned phase; a clean removes the found items, boosts memory, takes a fresh sample and ends in
 * the cleaned phase. Timers and futures carry the chain from step to step, and the phase in
 * m_state.scan decides whether a new scan or clean may start. Views read m_state after changed().
 */
#include "Features/Home/HomeDashboardModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/JunkCleanerService.h"
#include "Features/Home/HomeDashboardDisplay.h"
#include "Platform/SystemMonitor/MonitorPoller.h"
#include "Platform/SystemMonitor/SystemMonitorService.h"
#include "Shared/MonitorDisplay.h"

#include <QTimer>

#include <utility>

using HomeModelPhase = HomeHealthScanState::Phase;

HomeDashboardModel::HomeDashboardModel(QObject* parent)
    : HomeDashboardModel(JunkCleanerJobs::forService(std::make_shared<JunkCleanerService>()),
                         MonitorDataSource::forService(SystemMonitorService::shared()), parent)
{
}

// The monitor is used twice: m_monitor takes a copy, then the poller takes the moved parameter.
// That holds because members are initialised in declaration order and m_monitor is declared before
// m_poller.
HomeDashboardModel::HomeDashboardModel(JunkCleanerJobs jobs, MonitorDataSource monitor, QObject* parent)
    : ToolStateModel(parent), m_jobs(std::move(jobs)), m_monitor(monitor),
      m_poller(new MonitorPoller(std::move(monitor), this))
{
    // The folded pulse card shows no processes: its samples need not read them.
    m_poller->setProcessesWanted(m_state.isExpanded);
    m_poller->keepCurrent(m_state.hardwareInfo, m_state.snapshot, [this] { changed(); });
}

HomeDashboardModel::~HomeDashboardModel()
{
    // A scan or removal left running ends on its own; its service is let go once it has.
    JunkCleanerJobs::keepAliveUntilFinished(m_activeJunkJob, m_jobs);
}

void HomeDashboardModel::appear()
{
    m_poller->start();
}

void HomeDashboardModel::disappear()
{
    m_poller->stop();
}

bool HomeDashboardModel::isPolling() const
{
    return m_poller->isActive();
}

void HomeDashboardModel::setExposureRule(std::function<bool()> isExposed)
{
    m_poller->setExposureRule(std::move(isExposed));
}

void HomeDashboardModel::exposureChanged()
{
    m_poller->exposureChanged();
}

bool HomeDashboardModel::isSampling() const
{
    return m_poller->isSampling();
}

void HomeDashboardModel::setScanning(const QString& stepKey, double progress)
{
    m_state.scan.phase = HomeModelPhase::scanning;
    m_state.scan.step = AppLocalization::string(stepKey);
    m_state.scan.progress = progress;
    changed();
}

void HomeDashboardModel::performQuickScan()
{
    const HomeModelPhase phase = m_state.scan.phase;
    if (phase == HomeModelPhase::scanning || phase == HomeModelPhase::cleaning)
        return;
    // Starts from a blank record, since failures are appended during a clean and the errors are
    // only ever set there; without this the last run's results would show up in the next one.
    m_state.scan = HomeHealthScanState();
    setScanning(QStringLiteral("正在扫描应用与系统缓存…"), 0.25);
    // With `this` as the timer's context the step is dropped if the model is destroyed first. The
    // phase is already scanning during the pause, so a second click is ignored.
    QTimer::singleShot(m_stepDelayMs, this, [this] {
        setScanning(QStringLiteral("正在排查下载残留与安装包碎片…"), 0.55);
        scanJunk();
    });
}

void HomeDashboardModel::scanJunk()
{
    QFuture<JunkScanResult> future = m_jobs.scan(std::nullopt, {});
    // Held without its result type, so that one member can stand for either a scan or a removal
    // when the destructor looks for a job still running.
    m_activeJunkJob = QFuture<void>(future);
    watchJunkJob(
        future, this,
        [this](const JunkScanResult& result) {
            finishJunkScan(result.selectedItems(result.recommendedSelection()), std::nullopt);
        },
        [this](const QString& message) { finishJunkScan({}, message); });
}

// Both outcomes of the junk scan come here. A failed scan brings an empty list and its message,
// and the chain still goes on to the memory estimate.
void HomeDashboardModel::finishJunkScan(const QList<JunkItem>& items, const std::optional<QString>& error)
{
    m_state.scan.items = items;
    m_state.scan.junkError = error;
    m_state.scan.junkBytes = 0;
    // A negative size counts as zero: sizes of 500, -1 and 200 add up to 700, not 699.
    for (const JunkItem& item : items)
        m_state.scan.junkBytes += std::max<qint64>(item.size, 0);
    setScanning(QStringLiteral("正在评估非活跃内存与运行负载…"), 0.85);
    QTimer::singleShot(m_stepDelayMs, this, [this] { estimateMemory(); });
}

void HomeDashboardModel::estimateMemory()
{
    deliverResult(m_monitor.fetchSnapshot(), this, [this](const SystemResourceSnapshot& sample) {
        m_state.scan.memoryEstimateBytes = HomeDashboardDisplay::memoryEstimate(sample);
        m_state.scan.phase = HomeModelPhase::scanned;
        m_state.scan.progress = 1.0;
        changed();
    });
}

QStringList HomeDashboardModel::cleanPreviewPaths() const
{
    QStringList paths;
    for (const JunkItem& item : m_state.scan.items)
        paths.append(item.path());
    return paths;
}

void HomeDashboardModel::executeQuickClean()
{
    // Items are only settled in the scanned phase. A second call finds the phase at cleaning and
    // stops here, so one list is never handed over twice.
    if (m_state.scan.phase != HomeModelPhase::scanned)
        return;
    const QList<JunkItem> items = m_state.scan.items;
    m_state.scan.phase = HomeModelPhase::cleaning;
    m_state.scan.step = AppLocalization::string(QStringLiteral("正在清理缓存碎片并优化内存负载，请稍候…"));
    m_state.scan.progress = 0.3;
    changed();
    // An empty list starts no removal job; the clean is then only the boost.
    if (items.isEmpty()) {
        boostAfterClean();
        return;
    }
    QFuture<JunkCleanResult> future = m_jobs.clean(items, true, {});
    m_activeJunkJob = QFuture<void>(future);
    watchJunkJob(
        future, this,
        [this](const JunkCleanResult& result) {
            m_state.scan.removedBytes = result.freedBytes();
            m_state.scan.trashedBytes = result.trashedBytes;
            m_state.scan.removedCount = result.successCount;
            m_state.scan.failedCount = result.failedCount;
            for (const JunkCleanResult::Failure& failure : result.failures)
                m_state.scan.failures.append(JunkCleanResult::failureLine(failure));
            boostAfterClean();
        },
        [this](const QString& message) {
            // A failed removal job does not end the chain: the message is kept, the boost still
            // runs and the phase still reaches cleaned, which lets the user scan again.
            m_state.scan.cleanError = message;
            boostAfterClean();
        });
}

void HomeDashboardModel::boostAfterClean()
{
    m_state.scan.progress = 0.75;
    changed();
    deliverResult(m_monitor.executeTurboMemoryBoost(), this, [this](qint64 drop) {
        // Used memory may have grown between the two readings; a drop of -50 is stored as 0.
        m_state.scan.memoryDropBytes = std::max<qint64>(drop, 0);
        deliverResult(m_monitor.fetchSnapshot(), this, [this](const SystemResourceSnapshot& sample) {
            m_state.snapshot = sample;
            // Without memory readings the boost's two readings were stand-ins: no drop is known.
            if (!sample.memoryMeasured)
                m_state.scan.memoryDropBytes.reset();
            m_state.scan.phase = HomeModelPhase::cleaned;
            m_state.scan.progress = 1.0;
            changed();
        });
    });
}

void HomeDashboardModel::triggerTurboBoost()
{
    if (m_state.isBoosting)
        return;
    m_state.isBoosting = true;
    m_state.boostFeedback.reset();
    // Marks this boost for the timer below. Say boost 1 shows its message and boost 2 starts
    // before that message runs out: the first timer wakes with 1, finds 2 and leaves the newer
    // message alone.
    const quint64 generation = ++m_boostGeneration;
    changed();
    // The same measured report as the monitor's: the drop in used memory between two readings.
    deliverResult(m_monitor.executeTurboMemoryBoost(), this, [this, generation](qint64 drop) {
        m_state.isBoosting = false;
        // Judged by the last sample held, not by the boost itself. With no sample yet, the drop is
        // reported as given.
        const bool unreadable = m_state.snapshot && !m_state.snapshot->memoryMeasured;
        m_state.boostFeedback = unreadable ? AppLocalization::string(QStringLiteral("home.boost.unmeasured"))
                                           : MonitorDisplay::boostResult(drop);
        changed();
        QTimer::singleShot(m_feedbackDurationMs, this, [this, generation] {
            // A newer boost's message keeps its own time.
            if (generation != m_boostGeneration || !m_state.boostFeedback)
                return;
            m_state.boostFeedback.reset();
            changed();
        });
    });
}

void HomeDashboardModel::toggleExpanded()
{
    m_state.isExpanded = !m_state.isExpanded;
    // Follows the flip above, so the poller gets the new value: processes are wanted just while
    // the card is open.
    m_poller->setProcessesWanted(m_state.isExpanded);
    changed();
}
