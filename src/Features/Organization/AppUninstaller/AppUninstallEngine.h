#pragma once

#include "Core/Services/DirectorySize.h"
#include "Features/Organization/AppUninstaller/AppProcessControl.h"
#include "Features/Organization/AppUninstaller/AppUninstallerRecords.h"
#include "Core/Services/JunkEnvironment.h"
#include "Platform/Desktop/AppCatalogue.h"
#include "Platform/Desktop/CommandRunner.h"
#include "Platform/Desktop/FlatpakInstallations.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

// The uninstaller's work, synchronous: the listing with sizes and leftovers, the removal of
// one application and its ticked leftovers, and the two stronger means the user may choose
// afterwards. The service runs it on its worker thread; tests call it directly.
class AppUninstallEngine {
public:
    struct Dependencies {
        JunkEnvironment environment;
        std::shared_ptr<const AppCatalogue> catalogue;
        std::shared_ptr<const AppProcessControl> processes;
        std::shared_ptr<const FlatpakInstallations> flatpaks;
        std::shared_ptr<const CommandRunner> privilegedRunner;
        QString helperPath;
        DirectorySize::Sizing sizing = DirectorySize::Sizing::logical;
    };
    using ScanProgress = std::function<void(double fraction, const QString& text)>;
    using StepProgress = std::function<void(const QString& text)>;
    enum class Escalation { deletePermanently, administrator };

    explicit AppUninstallEngine(Dependencies dependencies);
    // This machine: the real home, its catalogue, /proc, libflatpak, pkexec.
    static Dependencies systemDependencies();

    const Dependencies& dependencies() const { return m_dependencies; }

    // Every application, largest first (stable); a leftover two applications claim starts
    // unticked and names the other. Reports once per application; `isCancelled` is asked
    // between applications (the list is then partial).
    QList<InstalledAppItem> scanInstalledApps(const ScanProgress& onProgress = {},
                                              const std::function<bool()>& isCancelled = {}) const;

    AppProcessControl::RunningIdentifiers runningIdentifiers() const;
    // Whether Flatpak is on this machine at all.
    bool isFlatpakPresent() const;

    // Quits the application, moves the chosen leftovers and then the application to the
    // Trash (a Flatpak is uninstalled). Stops there: whatever stayed is listed with why. An
    // application found running that the user was not told of (`quitConfirmed` false) is not
    // asked to quit: the run stops before it touches anything (`stoppedBecauseRunning`).
    AppUninstallResult uninstall(const InstalledAppItem& app, const QSet<QString>& selectedResidualIds,
                                 const StepProgress& onProgress = {}, bool quitConfirmed = true) const;

    // The failures of `previous` that `mode` may take: deleted for good (inside the user's
    // folders), or removed by the administrator helper (outside them). The result counts
    // what is gone afterwards.
    AppUninstallResult escalate(const InstalledAppItem& app, const AppUninstallResult& previous, Escalation mode,
                                const StepProgress& onProgress = {}) const;
    // The paths of `result` that `mode` would act on.
    static QStringList escalationPaths(const AppUninstallResult& result, Escalation mode);

private:
    Dependencies m_dependencies;
};
