#include "Features/Organization/StartupItems/StartupItemsService.h"

#include "Core/Services/JunkCleanerService.h"
#include "Platform/Desktop/SystemdUserManager.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>

namespace {
QMutex startupDefaultsMutex;
StartupItemsService::RootsProvider startupDefaultRoots;
std::shared_ptr<SystemdUserManager> startupDefaultManager;
} // namespace

StartupItemsService::StartupItemsService()
{
    QMutexLocker lock(&startupDefaultsMutex);
    m_roots = startupDefaultRoots;
    m_manager = startupDefaultManager;
    if (!m_roots)
        m_roots = [] { return StartupItemRoots::fromEnvironment(JunkCleanerService::realUserHomeURL().toLocalFile()); };
    if (!m_manager)
        m_manager = std::make_shared<DBusSystemdUserManager>();
    m_worker.setMaxThreadCount(1);
}

StartupItemsService::StartupItemsService(RootsProvider roots, std::shared_ptr<SystemdUserManager> manager)
    : m_roots(std::move(roots)), m_manager(std::move(manager))
{
    m_worker.setMaxThreadCount(1);
}

StartupItemsService::~StartupItemsService()
{
    m_worker.waitForDone();
}

void StartupItemsService::setDefaults(RootsProvider roots, std::shared_ptr<SystemdUserManager> manager)
{
    QMutexLocker lock(&startupDefaultsMutex);
    startupDefaultRoots = std::move(roots);
    startupDefaultManager = std::move(manager);
}

QFuture<StartupScanResult> StartupItemsService::scanStartupItems()
{
    return QtConcurrent::run(&m_worker, [roots = m_roots, manager = m_manager] {
        return StartupItemScanner(roots(), manager.get()).scan();
    });
}

QFuture<StartupSwitchResult> StartupItemsService::toggleItem(const StartupItem& item, bool enable)
{
    return QtConcurrent::run(&m_worker, [roots = m_roots, manager = m_manager, item, enable] {
        const StartupItemScanner scanner(roots(), manager.get());
        return StartupItemSwitcher(scanner, manager.get()).switchItem(item, enable);
    });
}
