#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/WorkLane.h"
#include "Features/Organization/AppUninstaller/AppUninstallEngine.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

// The uninstaller's work: listing, quitting and removal run off the GUI thread, one at a time,
// in the order asked. Progress callbacks are invoked on the worker; answers reach the GUI thread
// while their `receiver` lives. Each piece of work holds the service until it ends. Made only
// through std::make_shared.
class AppUninstallerService : public std::enable_shared_from_this<AppUninstallerService> {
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

    // A listing or probe that fails answers nothing.
    void getRunningAppIdentifiers(QObject* receiver,
                                  std::function<void(const AppProcessControl::RunningIdentifiers&)> done);
    // Cancelled between applications once `token` is; a cancelled scan answers nothing.
    void scanInstalledApps(AppUninstallEngine::ScanProgress onProgress, CancellationToken token, QObject* receiver,
                           std::function<void(const QList<InstalledAppItem>&)> done);
    void isFlatpakPresent(QObject* receiver, std::function<void(bool)> done);

    // A removal's answer: its result, or `failed` with what stopped it.
    using RemovalDone = std::function<void(const AppUninstallResult&)>;
    using RemovalFailed = std::function<void(const QString&)>;
    // `quitConfirmed`: the confirmation told the user the application runs and will be asked
    // to quit (see AppUninstallEngine::uninstall).
    void uninstall(const InstalledAppItem& app, const QSet<QString>& selectedResidualIds,
                   AppUninstallEngine::StepProgress onProgress, bool quitConfirmed, QObject* receiver, RemovalDone done,
                   RemovalFailed failed);
    void escalate(const InstalledAppItem& app, const AppUninstallResult& previous, AppUninstallEngine::Escalation mode,
                  AppUninstallEngine::StepProgress onProgress, QObject* receiver, RemovalDone done,
                  RemovalFailed failed);

private:
    std::shared_ptr<AppUninstallEngine> engine();
    // Runs `work(engine)` in the service's lane; `done` gets its result. A failure reaches
    // `failed` (when given) with what the work threw.
    template <typename Work, typename Done>
    void run(QObject* receiver, CancellationToken cancel, Work work, Done done, RemovalFailed failed = {});

    EngineProvider m_provider;
    std::shared_ptr<AppUninstallEngine> m_engine; // made on a worker, on first use; used one piece at a time
    std::shared_ptr<WorkLane> m_lane = std::make_shared<WorkLane>();
};
