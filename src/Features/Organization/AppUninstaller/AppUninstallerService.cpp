#include "Features/Organization/AppUninstaller/AppUninstallerService.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>
#include <utility>

namespace {
std::mutex& uninstallerProviderMutex()
{
    static std::mutex mutex;
    return mutex;
}

AppUninstallerService::EngineProvider& uninstallerProviderSlot()
{
    static AppUninstallerService::EngineProvider provider;
    return provider;
}
} // namespace

AppUninstallerService::AppUninstallerService(EngineProvider provider) : m_provider(std::move(provider))
{
    m_pool.setMaxThreadCount(1);
}

AppUninstallerService::~AppUninstallerService()
{
    m_pool.waitForDone();
}

void AppUninstallerService::setDefaultProvider(EngineProvider provider)
{
    std::lock_guard lock(uninstallerProviderMutex());
    uninstallerProviderSlot() = std::move(provider);
}

std::shared_ptr<AppUninstallerService> AppUninstallerService::shared()
{
    EngineProvider provider;
    {
        std::lock_guard lock(uninstallerProviderMutex());
        provider = uninstallerProviderSlot();
    }
    if (provider)
        return std::make_shared<AppUninstallerService>(provider);
    // Held by the screens that use it; its thread ends once none does.
    static std::mutex mutex;
    static std::weak_ptr<AppUninstallerService> current;
    std::lock_guard lock(mutex);
    if (auto existing = current.lock())
        return existing;
    auto service = std::make_shared<AppUninstallerService>(&AppUninstallEngine::systemDependencies);
    current = service;
    return service;
}

std::shared_ptr<AppUninstallEngine> AppUninstallerService::engine()
{
    // Only the worker thread reaches this, one job at a time.
    if (!m_engine)
        m_engine = std::make_shared<AppUninstallEngine>(m_provider());
    return m_engine;
}

QFuture<AppProcessControl::RunningIdentifiers> AppUninstallerService::getRunningAppIdentifiers()
{
    return QtConcurrent::run(&m_pool, [this] { return engine()->runningIdentifiers(); });
}

QFuture<QList<InstalledAppItem>> AppUninstallerService::scanInstalledApps(AppUninstallEngine::ScanProgress onProgress,
                                                                              CancellationToken token)
{
    return QtConcurrent::run(&m_pool, [this, onProgress = std::move(onProgress), token](QPromise<QList<InstalledAppItem>>& promise) {
        auto cancelled = [&promise, &token] { return token.isCancelled() || promise.isCanceled(); };
        QList<InstalledAppItem> apps = engine()->scanInstalledApps(onProgress, cancelled);
        if (cancelled()) {
            promise.future().cancel();
            return;
        }
        promise.addResult(std::move(apps));
    });
}

QFuture<bool> AppUninstallerService::isFlatpakPresent()
{
    return QtConcurrent::run(&m_pool, [this] { return engine()->isFlatpakPresent(); });
}

QFuture<AppUninstallResult> AppUninstallerService::uninstall(const InstalledAppItem& app,
                                                                const QSet<QString>& selectedResidualIds,
                                                                AppUninstallEngine::StepProgress onProgress,
                                                                bool quitConfirmed)
{
    return QtConcurrent::run(&m_pool, [this, app, selectedResidualIds, onProgress = std::move(onProgress), quitConfirmed] {
        return engine()->uninstall(app, selectedResidualIds, onProgress, quitConfirmed);
    });
}

QFuture<AppUninstallResult> AppUninstallerService::escalate(const InstalledAppItem& app,
                                                               const AppUninstallResult& previous,
                                                               AppUninstallEngine::Escalation mode,
                                                               AppUninstallEngine::StepProgress onProgress)
{
    return QtConcurrent::run(&m_pool, [this, app, previous, mode, onProgress = std::move(onProgress)] {
        return engine()->escalate(app, previous, mode, onProgress);
    });
}
