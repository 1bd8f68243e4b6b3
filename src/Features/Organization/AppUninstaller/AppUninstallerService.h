#pragma once

#include "Core/Services/CancellationToken.h"
#include "Features/Organization/AppUninstaller/AppUninstallEngine.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QThreadPool>

#include <functional>
#include <memory>

// The uninstaller's one worker: listing, quitting and removal run on its own thread, one at
// a time, in the order asked. Callbacks are invoked on that thread.
class AppUninstallerService {
public:
    using EngineProvider = std::function<AppUninstallEngine::Dependencies()>;

    explicit AppUninstallerService(EngineProvider provider);
    ~AppUninstallerService();
    AppUninstallerService(const AppUninstallerService&) = delete;
    AppUninstallerService& operator=(const AppUninstallerService&) = delete;

    // The shared service over this machine, or over the provider set below.
    static std::shared_ptr<AppUninstallerService> shared();
    // What services made by `shared()` work on from now (tests confine them to a fixture
    // home); empty restores this machine.
    static void setDefaultProvider(EngineProvider provider);

    QFuture<AppProcessControl::RunningIdentifiers> getRunningAppIdentifiers();
    // Cancelled between applications once `token` is; a cancelled scan yields no result.
    QFuture<QList<InstalledAppItem>> scanInstalledApps(AppUninstallEngine::ScanProgress onProgress,
                                                       CancellationToken token = {});
    QFuture<bool> isFlatpakPresent();
    // `quitConfirmed`: the confirmation told the user the application runs and will be asked
    // to quit (see AppUninstallEngine::uninstall).
    QFuture<AppUninstallResult> uninstall(const InstalledAppItem& app, const QSet<QString>& selectedResidualIds,
                                          AppUninstallEngine::StepProgress onProgress, bool quitConfirmed);
    QFuture<AppUninstallResult> escalate(const InstalledAppItem& app, const AppUninstallResult& previous,
                                         AppUninstallEngine::Escalation mode, AppUninstallEngine::StepProgress onProgress);

private:
    std::shared_ptr<AppUninstallEngine> engine();

    EngineProvider m_provider;
    std::shared_ptr<AppUninstallEngine> m_engine; // made on the worker thread, on first use
    QThreadPool m_pool;
};
