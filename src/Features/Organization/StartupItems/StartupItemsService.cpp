#include "Features/Organization/StartupItems/StartupItemsService.h"

#include "Features/Organization/JunkCleaner/JunkCleanerService.h"
#include "Platform/Desktop/SystemdUserManager.h"

#include "Core/Services/ToolRun.h"

#include <QMutex>
#include <QMutexLocker>

#include <condition_variable>
#include <mutex>

namespace {
QMutex startupDefaultsMutex;
StartupItemsService::RootsProvider startupDefaultRoots;
std::shared_ptr<SystemdUserManager> startupDefaultManager;
} // namespace

// The order of the work: each takes a ticket when asked for and runs when its number is served.
struct StartupItemsService::Lane {
    std::mutex mutex;
    std::condition_variable turn;
    quint64 issued = 0;
    quint64 serving = 0;
};

StartupItemsService::StartupItemsService()
{
    QMutexLocker lock(&startupDefaultsMutex);
    m_roots = startupDefaultRoots;
    m_manager = startupDefaultManager;
    if (!m_roots)
        m_roots = [] { return StartupItemRoots::fromEnvironment(JunkCleanerService::realUserHomeURL().toLocalFile()); };
    if (!m_manager)
        m_manager = std::make_shared<DBusSystemdUserManager>();
    m_lane = std::make_shared<Lane>();
}

StartupItemsService::StartupItemsService(RootsProvider roots, std::shared_ptr<SystemdUserManager> manager)
    : m_roots(std::move(roots)), m_manager(std::move(manager)), m_lane(std::make_shared<Lane>())
{
}

StartupItemsService::~StartupItemsService()
{
    // Work under way ends before the folders and the manager it was given may go.
    std::unique_lock lock(m_lane->mutex);
    m_lane->turn.wait(lock, [lane = m_lane.get()] { return lane->serving == lane->issued; });
}

template <typename Work, typename Done>
void StartupItemsService::run(QObject* receiver, Work work, Done done)
{
    quint64 ticket = 0;
    {
        std::lock_guard lock(m_lane->mutex);
        ticket = m_lane->issued++;
    }
    using Result = std::decay_t<std::invoke_result_t<Work&>>;
    // Nothing is written or recorded: the run carries the work off the GUI thread.
    ToolRun::start(
        receiver, ToolEnvironment{}, {},
        [lane = m_lane, ticket, work = std::move(work)](const ToolRun::Context&) {
            std::unique_lock lock(lane->mutex);
            lane->turn.wait(lock, [&] { return lane->serving == ticket; });
            lock.unlock();
            struct Served {
                Lane& lane;
                ~Served()
                {
                    std::lock_guard lock(lane.mutex);
                    ++lane.serving;
                    lane.turn.notify_all();
                }
            } served{*lane};
            return work();
        },
        [done = std::move(done)](ToolRun::Outcome<Result> outcome) {
            if (outcome.result)
                done(*outcome.result);
        });
}

void StartupItemsService::setDefaults(RootsProvider roots, std::shared_ptr<SystemdUserManager> manager)
{
    QMutexLocker lock(&startupDefaultsMutex);
    startupDefaultRoots = std::move(roots);
    startupDefaultManager = std::move(manager);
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
            const StartupItemScanner scanner(roots(), manager.get());
            return StartupItemSwitcher(scanner, manager.get()).switchItem(item, enable);
        },
        std::move(done));
}
