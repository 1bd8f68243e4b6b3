/*
 * Runs scans and switches of startup items for the screen, away from the GUI thread. Both public
 * calls hand a piece of work to run(), which queues it on the service's own lane and passes a
 * result on to the caller's callback. The folders and the manager are fixed at construction,
 * either given or taken from process-wide defaults. Each job builds its own scanner from copies of
 * them, so jobs share no scan state.
 */
#include "Features/Organization/StartupItems/StartupItemsService.h"

#include "Core/Services/ToolRun.h"
#include "Core/Services/JunkCleanerService.h"
#include "Platform/Desktop/SystemdUserManager.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex startupDefaultsMutex;
StartupItemsService::RootsProvider startupDefaultRoots;
std::shared_ptr<SystemdUserManager> startupDefaultManager;
} // namespace

StartupItemsService::StartupItemsService()
{
    // One lock covers both reads, so the folders and the manager come from the same pair of
    // defaults.
    QMutexLocker lock(&startupDefaultsMutex);
    m_roots = startupDefaultRoots;
    m_manager = startupDefaultManager;
    // Each falls back by itself: an empty default here still leaves a default manager in use.
    if (!m_roots)
        m_roots = [] { return StartupItemRoots::fromEnvironment(JunkCleanerService::realUserHomeURL().toLocalFile()); };
    if (!m_manager)
        m_manager = std::make_shared<DBusSystemdUserManager>();
}

StartupItemsService::StartupItemsService(RootsProvider roots, std::shared_ptr<SystemdUserManager> manager)
    : m_roots(std::move(roots)), m_manager(std::move(manager))
{
}

StartupItemsService::~StartupItemsService()
{
    // Work under way ends before the folders and the manager it was given may go.
    m_lane->waitUntilIdle();
}

template <typename Work, typename Done>
void StartupItemsService::run(QObject* receiver, Work work, Done done)
{
    using Result = std::decay_t<std::invoke_result_t<Work&>>;
    // Nothing is written or recorded: the run carries the work off the GUI thread.
    ToolRun::start(receiver, ToolEnvironment{}, {},
                   WorkLane::ordered(m_lane, [work = std::move(work)](const ToolRun::Context&) { return work(); }),
                   [done = std::move(done)](ToolRun::Outcome<Result> outcome) {
                       // An outcome without a result ends here, and `done` is not called for it.
                       if (outcome.result)
                           done(*outcome.result);
                   });
}

void StartupItemsService::scanStartupItems(QObject* receiver, std::function<void(const StartupScanResult&)> done)
{
    run(
        receiver, [roots = m_roots, manager = m_manager] { return StartupItemScanner(roots(), manager.get()).scan(); },
        std::move(done));
}

void StartupItemsService::toggleItem(const StartupItem& item, bool enable, QObject* receiver,
                                     std::function<void(const StartupSwitchResult&)> done)
{
    run(
        receiver,
        [roots = m_roots, manager = m_manager, item, enable] {
            // The folders are looked up when the job runs, not when it was asked for.
            const StartupItemScanner scanner(roots(), manager.get());
            return StartupItemSwitcher(scanner, manager.get()).switchItem(item, enable);
        },
        std::move(done));
}
