/*
 * Holds the monitor's state and changes it on behalf of the screen. Samples reach the state
 * through the poller, while the boost, the speed test and the cache measurement run as futures
 * whose results are written back by callbacks bound to this object. Each mutation ends in
 * changed(), so listeners see a finished state rather than its single steps. Choices to skip a
 * confirmation live in the settings, not in the state.
 */
#include "Features/Organization/SystemMonitor/SystemMonitorScreenModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/DirectorySize.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/SettingsStore.h"
#include "Features/Organization/SystemMonitor/QuickSpeedTest.h"
#include "Platform/Notifications/NotificationHub.h"
#include "Platform/SystemMonitor/MonitorPoller.h"
#include "Platform/SystemMonitor/SystemMonitorText.h"
#include "Shared/MonitorDisplay.h"

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

SystemMonitorScreenModel::SystemMonitorScreenModel(MonitorDataSource source, QObject* parent)
    : ToolStateModel(parent), m_source(std::move(source)), m_poller(new MonitorPoller(m_source, this))
{
    // The poller is handed the two state fields themselves and reports through the callback. This
    // runs in the body because m_state is declared after m_poller and so does not exist yet while
    // the poller is being constructed.
    m_poller->keepCurrent(m_state.hardwareInfo, m_state.snapshot, [this] { changed(); });
}

SystemMonitorScreenModel::~SystemMonitorScreenModel()
{
    // The poller is a child object, deleted only after m_state is gone, so it has to stop before
    // the fields it was given disappear.
    m_poller->stop();
}

bool SystemMonitorScreenModel::skipsConfirmation(MonitorActionConfirmationType type)
{
    return SettingsStore::shared().boolean(MonitorActionConfirmation::skipSettingKey(type));
}

void SystemMonitorScreenModel::setActiveConfirmation(std::optional<MonitorActionConfirmationType> type)
{
    m_state.activeConfirmation = type;
    changed();
}

void SystemMonitorScreenModel::confirm(MonitorActionConfirmationType type, bool rememberChoice)
{
    if (rememberChoice)
        SettingsStore::shared().setBoolean(MonitorActionConfirmation::skipSettingKey(type), true);
    perform(type);
    // Needed for the junk cleaner too, whose branch in perform() changes no state: the screen
    // reads the skip settings again when it renders.
    changed();
}

void SystemMonitorScreenModel::perform(MonitorActionConfirmationType type)
{
    if (type == MonitorActionConfirmationType::MemoryBoost)
        triggerTurboBoost();
    else
        NotificationHub::shared().post(Notifications::OpenTool, QStringLiteral("mac-junk-cleaner"));
}

void SystemMonitorScreenModel::restoreConfirmations()
{
    for (MonitorActionConfirmationType type : MonitorActionConfirmation::allCases())
        SettingsStore::shared().setBoolean(MonitorActionConfirmation::skipSettingKey(type), false);
    // Shares the boost's message field, so dismissFeedback() clears this notice as well and a new
    // boost replaces it.
    m_state.boostFeedback = AppLocalization::string(QStringLiteral("已恢复所有操作的确认与安全提示。"));
    changed();
}

void SystemMonitorScreenModel::triggerTurboBoost()
{
    m_state.isBoosting = true;
    m_state.boostFeedback.reset();
    changed();
    // The boost runs to its end even when the screen goes; the result reaches a live model only.
    deliverResult(m_source.executeTurboMemoryBoost(), this, [this](qint64 usedMemoryDrop) {
        m_state.isBoosting = false;
        m_state.boostFeedback = MonitorDisplay::boostResult(usedMemoryDrop);
        changed();
    });
}

void SystemMonitorScreenModel::runQuickSpeedTest()
{
    if (m_state.isRunningSpeedTest)
        return;
    m_state.isRunningSpeedTest = true;
    m_state.speedTestResult.reset();
    changed();
    deliverResult(QuickSpeedTest::run(QuickSpeedTest::configuredAddress()), this,
                  [this](const std::optional<qint64>& latency) {
                      // Cleared on failure too: run() finishes with an empty value then, which
                      // becomes a message of its own.
                      m_state.isRunningSpeedTest = false;
                      m_state.speedTestResult = SystemMonitorText::speedTestResult(latency);
                      changed();
                  });
}

void SystemMonitorScreenModel::dismissFeedback()
{
    m_state.boostFeedback.reset();
    changed();
}

void SystemMonitorScreenModel::selectTab(int index)
{
    m_state.selectedTab = index;
    changed();
}

void SystemMonitorScreenModel::setProcessSortBy(int sortBy)
{
    m_state.processSortBy = sortBy;
    changed();
}

void SystemMonitorScreenModel::showProcessorRanking()
{
    m_state.selectedTab = 0;
    m_state.processSortBy = 1;
    changed();
}

void SystemMonitorScreenModel::toggleProcess(qint32 id)
{
    if (m_state.expandedProcessID == id) {
        m_state.expandedProcessID.reset();
        changed();
        return;
    }
    m_state.expandedProcessID = id;
    const QList<ProcessMemoryInfo> rows =
        m_state.snapshot ? m_state.snapshot->topProcesses : QList<ProcessMemoryInfo>();
    for (const ProcessMemoryInfo& row : rows)
        if (row.id == id)
            checkProcessCache(row);
    changed();
}

void SystemMonitorScreenModel::checkProcessCache(const ProcessMemoryInfo& process)
{
    m_state.selectedProcessCacheSize.reset();
    // Raised before the early return, so expanding a process without a cache folder also outdates
    // a running measurement. For example, A starts as 1 and B as 2; when A's size arrives, 1 no
    // longer matches 2 and it is dropped.
    const quint64 generation = ++m_cacheGeneration;
    if (!process.associatedCachePath)
        return;
    const QString path = *process.associatedCachePath;
    deliverResult(QtConcurrent::run([path] { return DirectorySize::calculateDirectorySize(path); }), this,
                  [this, generation](qint64 size) {
                      // A measurement for a row that has since closed or changed is stale.
                      if (generation != m_cacheGeneration)
                          return;
                      m_state.selectedProcessCacheSize = size;
                      changed();
                  });
}
