/*
 * Scans installed applications with their leftovers, removes what was chosen, and retries what
 * stayed with stronger means. The scan stores an AppScannedEntry with the paths it finds, and
 * uninstall and escalate hand it back so that a removal is tied to what the scan saw. uninstall
 * ends a running application first, then removes leftovers, then the application itself. Each
 * failure carries a remedy, which escalationPaths selects by and escalate acts on. The engine
 * keeps only its dependencies; everything else travels in the application and result values.
 */
#include "Features/Organization/AppUninstaller/AppUninstallEngine.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Features/Organization/AppUninstaller/AppLeftoverScanner.h"
#include "Features/Organization/AppUninstaller/PrivilegedRemoval.h"
#include "Core/Services/JunkItemRemover.h"
#include "Core/Services/DirectorySize.h"
#include "Core/Services/RemovalGuard.h"
#include "Core/Services/TrashMover.h"
#include "Platform/Desktop/PackageOwnership.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace {
// lstat makes a link count as present even when its target is gone. Any lstat error reads as
// absent.
bool uninstallerPathExists(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Repacks a scanned entry as the item JunkItemRemover takes. The scan root, the entry type and
// both identities must be the scan's values, not fresh ones, or a change since the scan could not
// be noticed.
JunkItem uninstallerJunkItem(const QString& path, const QString& name, qint64 size, const AppScannedEntry& entry)
{
    JunkItem item(path, name, size, JunkCategoryType::appCaches, JunkSafetyLevel::safeToClean, std::nullopt,
                  entry.entryType == JunkItem::EntryType::directory);
    item.scanRoot = entry.scanRoot;
    item.entryType = entry.entryType;
    item.identity = entry.identity;
    item.scanRootIdentity = entry.scanRootIdentity;
    return item;
}

// The removal outcomes with a reason of their own; the others give the remover's message.
constexpr EnumText<JunkRemovalOutcome> uninstallerFailureKeys[] = {
    {JunkRemovalOutcome::changedType, u"junk.failure.changed"},
    {JunkRemovalOutcome::outsideScanRoot, u"junk.failure.outside"},
    {JunkRemovalOutcome::refusedByGuard, u"junk.failure.guard"},
};

QString uninstallerFailureReason(const JunkItemRemover::Result& removal)
{
    // An empty text means the outcome is not in the table. The reason then comes from the
    // remover's message, and from the general failure text if that is empty too.
    const QString key = EnumTexts::text(uninstallerFailureKeys, removal.outcome);
    if (!key.isEmpty())
        return AppLocalization::string(key);
    return removal.message.isEmpty() ? AppLocalization::string(QStringLiteral("junk.failure.failed")) : removal.message;
}

// Whether a removal of `path` left it in place: gone (or never there any more) counts as removed.
struct UninstallerStep {
    // The failure below is filled in only when this is false.
    bool gone = false;
    AppUninstallResult::Failure failure;
};

// What makes up the application itself outside Flatpak: its launcher or program file, then
// the program's own folder when it has one.
struct MainPart {
    QString path;
    qint64 size = 0;
    AppScannedEntry entry;
};

// The scan adds the program folder's size to mainSize, so it is taken off again for the launcher.
// With a mainSize of 5000 and a folder of 4800, the parts are 200 and 4800, and their sum is
// mainSize again.
QList<MainPart> mainParts(const InstalledAppItem& app)
{
    QList<MainPart> parts{{app.appPath, app.mainSize - app.programFolderSize, app.entry}};
    if (!app.programFolder.isEmpty())
        parts.append({app.programFolder, app.programFolderSize, app.programFolderEntry});
    return parts;
}

// Tries one removal and, if the path stays, works out why and what may be tried next. uninstall
// passes a trash mover; escalate passes null to delete for good. A failed permanent deletion is
// not offered a second time, hence the test of `trash` when the remedy is chosen.
UninstallerStep uninstallerRemove(const QString& path, const QString& name, qint64 size, const AppScannedEntry& entry,
                                  const TrashMover* trash, const QString& home)
{
    UninstallerStep step;
    if (!uninstallerPathExists(path)) {
        step.gone = true;
        return step;
    }
    const JunkItemRemover::Result removal = JunkItemRemover::remove(uninstallerJunkItem(path, name, size, entry), trash,
                                                                    JunkItemRemover::TrashScope::everything);
    // A report of a missing entry is believed only if the path is really absent now.
    step.gone = removal.outcome == JunkRemovalOutcome::removed
                || (removal.outcome == JunkRemovalOutcome::missing && !uninstallerPathExists(path));
    // The first matching case sets the remedy: a changed entry gets none, a path in the home
    // folder may be deleted permanently, and one elsewhere may go to the administrator if
    // PrivilegedRemoval accepts it. A path that fits no case keeps the default remedy of Failure.
    if (!step.gone) {
        step.failure.path = path;
        step.failure.name = name;
        step.failure.reason = uninstallerFailureReason(removal);
        using Remedy = AppUninstallResult::Failure::Remedy;
        // An entry that changed since the scan is never pressed further.
        if (removal.outcome == JunkRemovalOutcome::changedType
            || removal.outcome == JunkRemovalOutcome::outsideScanRoot)
            step.failure.remedy = Remedy::none;
        else if (RemovalGuard::isSameOrInside(path, home))
            step.failure.remedy = trash ? Remedy::deletePermanently : Remedy::none;
        else if (PrivilegedRemoval::isCandidate(path))
            step.failure.remedy = Remedy::administrator;
    }
    return step;
}
} // namespace

AppUninstallEngine::AppUninstallEngine(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

AppUninstallEngine::Dependencies AppUninstallEngine::systemDependencies()
{
    Dependencies dependencies;
    dependencies.environment = JunkEnvironment::fromProcess();
    // The catalogue and the engine share this one object, so listing and uninstalling go through
    // the same installations. The environment has to be set first because its folders feed the
    // lines below.
    auto flatpaks = std::make_shared<LibflatpakInstallations>(
        LibflatpakInstallations::Locations::fromEnvironment(dependencies.environment.dataHome));
    dependencies.flatpaks = flatpaks;
    dependencies.catalogue = std::make_shared<LinuxAppCatalogue>(
        LinuxAppCatalogue::Folders::forHome(dependencies.environment.home, dependencies.environment.dataHome),
        std::make_shared<DpkgPackageOwnership>(), flatpaks);
    dependencies.processes = std::make_shared<AppProcessControl>();
    dependencies.privilegedRunner = std::make_shared<ProcessCommandRunner>();
    dependencies.helperPath = PrivilegedRemoval::helperPath();
    return dependencies;
}

AppProcessControl::RunningIdentifiers AppUninstallEngine::runningIdentifiers() const
{
    // Without process control the sets are empty, so no application appears to be running.
    return m_dependencies.processes ? m_dependencies.processes->runningIdentifiers()
                                    : AppProcessControl::RunningIdentifiers{};
}

bool AppUninstallEngine::isFlatpakPresent() const
{
    return m_dependencies.flatpaks && m_dependencies.flatpaks->isPresent();
}

QList<InstalledAppItem> AppUninstallEngine::scanInstalledApps(const ScanProgress& onProgress,
                                                              const std::function<bool()>& isCancelled) const
{
    QList<InstalledAppItem> apps;
    if (!m_dependencies.catalogue)
        return apps;
    const QList<AppCatalogue::Record> records = m_dependencies.catalogue->applications(isCancelled);
    const AppLeftoverScanner scanner(m_dependencies.environment, m_dependencies.sizing);
    const qsizetype count = records.size();
    for (qsizetype i = 0; i < count; ++i) {
        // Cancelling keeps the applications gathered so far; they still go through the sharing
        // check and the sort below.
        if (isCancelled && isCancelled())
            break;
        const AppCatalogue::Record& record = records.at(i);
        // Progress is reported before the record is examined: with four records the calls give
        // 0.25, 0.5, 0.75 and 1.0, the last while the fourth is still to be done.
        if (onProgress)
            onProgress(double(i + 1) / double(count),
                       AppLocalization::format(QStringLiteral("app-uninstaller.scanning-named"), {record.displayName}));
        QList<AppResidualItem> residuals;
        for (const QString& launcher : record.launchers) {
            // The launcher that is the application's own path is skipped, since uninstall removes
            // it as a main part. Other launchers are listed as leftovers, with at least 1 byte
            // even if the file is empty.
            const auto entry = AppScannedEntry::of(launcher, QFileInfo(launcher).path());
            if (!entry || launcher == record.path)
                continue;
            AppResidualItem item(launcher, QFileInfo(launcher).fileName(),
                                 std::max<qint64>(1, QFileInfo(launcher).size()), AppResidualType::mainApp, true);
            item.entry = *entry;
            residuals.append(item);
        }
        // The same path must not be both the application and one of its leftovers, or its size
        // would count twice.
        for (const AppResidualItem& found : scanner.scanResiduals(record.aliases, record.appId))
            if (found.path != record.path)
                residuals.append(found);
        InstalledAppItem app(record.displayName, record.fileName, record.version, record.appId, record.path,
                             record.iconPath, record.aliases, record.size, residuals, record.isProtected);
        // The kind is tested before the package, so programFromPackage matters only for records
        // that are neither Flatpak nor AppImage.
        app.source = record.kind == AppCatalogue::Kind::flatpak    ? AppSourceKind::flatpak
                     : record.kind == AppCatalogue::Kind::appImage ? AppSourceKind::appImage
                     : record.programFromPackage                   ? AppSourceKind::packageLauncher
                                                                   : AppSourceKind::desktopEntry;
        // The settings of a program that stays installed are still in use: none is ticked.
        if (app.source == AppSourceKind::packageLauncher)
            for (AppResidualItem& residual : app.residuals)
                residual.isSelected = false;
        // Only a plain desktop entry gets a program folder. It is taken over only if its entry can
        // be recorded, because its removal needs that entry.
        if (app.source == AppSourceKind::desktopEntry && !record.programFolder.isEmpty()) {
            if (const auto folder = AppScannedEntry::of(record.programFolder, QFileInfo(record.programFolder).path())) {
                app.programFolder = record.programFolder;
                app.programFolderEntry = *folder;
                app.programFolderSize =
                    DirectorySize::measure(record.programFolder, isCancelled, m_dependencies.sizing).bytes;
                app.mainSize += app.programFolderSize;
                // Leftovers inside the program folder go with it. Keeping them would count their
                // bytes twice: a 300-byte folder holding a 40-byte leftover would show as 340.
                app.residuals.removeIf([&app](const AppResidualItem& residual) {
                    return RemovalGuard::isSameOrInside(residual.path, app.programFolder);
                });
            }
        }
        app.packageName = record.packageName;
        app.programPath = record.programPath;
        app.systemInstallation = record.systemInstallation;
        app.flatpakRef = record.flatpakRef;
        // If the entry cannot be recorded, the application is still listed, with a default entry.
        if (const auto entry = AppScannedEntry::of(record.path, record.scanRoot))
            app.entry = *entry;
        apps.append(app);
    }

    // A leftover that two applications lead to may be either's: nobody's tick by default.
    QHash<QString, QStringList> claimants;
    // All claims must be collected before any are judged, since the last application may share a
    // leftover with the first.
    for (const InstalledAppItem& app : apps)
        for (const AppResidualItem& residual : app.residuals)
            claimants[residual.id].append(app.name);
    for (InstalledAppItem& app : apps)
        for (AppResidualItem& residual : app.residuals) {
            QStringList others = claimants.value(residual.id);
            // removeOne takes out a single occurrence. If two applications are both called
            // "Editor", the claimants are Editor and Editor, and each one still sees the other in
            // sharedWith.
            others.removeOne(app.name);
            if (claimants.value(residual.id).size() > 1) {
                residual.sharedWith = others;
                residual.isSelected = false;
            }
        }
    // Largest first; the stable sort leaves applications of equal size in catalogue order.
    std::stable_sort(apps.begin(), apps.end(), [](const InstalledAppItem& a, const InstalledAppItem& b) {
        return a.totalSize() > b.totalSize();
    });
    return apps;
}

AppUninstallResult AppUninstallEngine::uninstall(const InstalledAppItem& app, const QSet<QString>& selectedResidualIds,
                                                 const StepProgress& onProgress, bool quitConfirmed) const
{
    auto report = [&onProgress](const QString& key, const QString& argument) {
        if (onProgress)
            onProgress(AppLocalization::format(key, {argument}));
    };
    AppUninstallResult result;
    result.appName = app.name;
    result.appPath = app.appPath;
    const QString home = m_dependencies.environment.home;
    const TrashMover trash(m_dependencies.environment.dataHome + QStringLiteral("/Trash"),
                           m_dependencies.environment.trashTopdirs);

    // Only the launcher of a packaged program goes: the program may go on running.
    const bool quits = !app.isSystemApp && app.source != AppSourceKind::packageLauncher;
    // This comes before any removal, so returning here leaves every file in place and only
    // stoppedBecauseRunning tells the caller why.
    if (quits && m_dependencies.processes && m_dependencies.processes->isRunning(app)) {
        // Started after the user confirmed: nobody agreed to end it.
        if (!quitConfirmed) {
            result.stoppedBecauseRunning = true;
            return result;
        }
        report(QStringLiteral("app-uninstaller.terminating-running-app"), app.name);
        // Processes that outlive the wait are counted in the result but do not stop the removal.
        result.survivingProcesses = m_dependencies.processes->terminate(app);
    }
    // True when the program itself is not part of the removal: it stays with its package, or the
    // scan recorded no program folder for it.
    result.launcherOnly = app.source == AppSourceKind::packageLauncher
                          || (app.source == AppSourceKind::desktopEntry && app.programFolder.isEmpty());
    if (app.source == AppSourceKind::packageLauncher)
        result.keptPackage = app.packageName;

    // The given id set decides, not the items' isSelected flags. This runs before the system
    // application check, so chosen leftovers of a protected application are handled too.
    for (const AppResidualItem& residual : app.residuals) {
        if (!selectedResidualIds.contains(residual.id))
            continue;
        report(QStringLiteral("app-uninstaller.cleaning-residual"), residual.name);
        const UninstallerStep step =
            uninstallerRemove(residual.path, residual.name, residual.size, residual.entry, &trash, home);
        if (step.gone) {
            result.deletedResiduals.append(residual);
            result.totalFreedBytes += residual.size;
        } else {
            result.failedResiduals.append(residual);
            result.failures.append(step.failure);
        }
    }

    if (app.isSystemApp) {
        result.mainAppDeleted = false;
        result.errorMessage = AppLocalization::string(QStringLiteral("app-uninstaller.error-system-protected"));
    } else if (app.source == AppSourceKind::flatpak) {
        report(QStringLiteral("app-uninstaller.trashing-app"), app.name);
        FlatpakInstallations::App flatpak;
        flatpak.id = app.bundleId.value_or(QString());
        flatpak.ref = app.flatpakRef;
        flatpak.deployPath = app.appPath;
        flatpak.systemInstallation = app.systemInstallation;
        // An empty string from uninstall means success; other text is shown as the reason.
        const QString error = m_dependencies.flatpaks
                                  ? m_dependencies.flatpaks->uninstall(flatpak)
                                  : AppLocalization::string(QStringLiteral("app-uninstaller.flatpak-unavailable"));
        if (error.isEmpty()) {
            result.mainAppDeleted = true;
            result.mainRemoval = AppRemovalKind::uninstalled;
            result.totalFreedBytes += app.mainSize;
        } else {
            result.errorMessage =
                AppLocalization::format(QStringLiteral("app-uninstaller.error-flatpak-failed"), {error});
            // The application's own failure goes ahead of those of its leftovers. Neither
            // escalation applies to a Flatpak, so it has no remedy.
            result.failures.prepend({app.appPath, app.name, error, AppUninstallResult::Failure::Remedy::none});
        }
    } else {
        // The launcher (or program file) and the program's own folder, each on its own: what
        // went is counted, what stayed is listed with why.
        report(QStringLiteral("app-uninstaller.trashing-app"), app.name);
        QList<AppUninstallResult::Failure> stayed;
        bool anyTrashed = false;
        for (const MainPart& part : mainParts(app)) {
            // uninstallerRemove would report an absent part as gone and its size would be added.
            // Skipping it keeps the total to what this call removed: with a 200-byte launcher
            // already absent and a 4800-byte folder trashed, 4800 is added.
            if (!uninstallerPathExists(part.path))
                continue;
            const UninstallerStep step =
                uninstallerRemove(part.path, QFileInfo(part.path).fileName(), part.size, part.entry, &trash, home);
            if (step.gone) {
                anyTrashed = true;
                result.totalFreedBytes += part.size;
            } else {
                stayed.append(step.failure);
            }
        }
        // If both parts were absent from the start, this is true while mainRemoval is none.
        result.mainAppDeleted = stayed.isEmpty();
        result.mainRemoval = anyTrashed ? AppRemovalKind::trashed : AppRemovalKind::none;
        if (!stayed.isEmpty()) {
            result.errorMessage = AppLocalization::string(QStringLiteral("app-uninstaller.error-trash-failed"));
            result.failures = stayed + result.failures;
        }
    }
    return result;
}

// A failure qualifies only if its remedy is the one for this mode, so those with no remedy are
// never retried.
QStringList AppUninstallEngine::escalationPaths(const AppUninstallResult& result, Escalation mode)
{
    QStringList paths;
    for (const AppUninstallResult::Failure& failure : result.failures)
        if (failure.remedy
            == (mode == Escalation::administrator ? AppUninstallResult::Failure::Remedy::administrator
                                                  : AppUninstallResult::Failure::Remedy::deletePermanently))
            paths.append(failure.path);
    return paths;
}

AppUninstallResult AppUninstallEngine::escalate(const InstalledAppItem& app, const AppUninstallResult& previous,
                                                Escalation mode, const StepProgress& onProgress) const
{
    // Starting from a copy keeps everything this step does not touch, such as the surviving
    // processes and the bytes freed earlier.
    AppUninstallResult result = previous;
    const QStringList paths = escalationPaths(previous, mode);
    if (paths.isEmpty())
        return result;
    // What the scan saw at each path: a stronger removal acts only on that same entry.
    const auto scannedEntry = [&app](const QString& path) {
        // A path that matches nothing yields a default entry. Leftovers are compared by id, so the
        // id has to be the same string as the path.
        AppScannedEntry entry;
        for (const MainPart& part : mainParts(app))
            if (part.path == path)
                entry = part.entry;
        for (const AppResidualItem& residual : app.residuals)
            if (residual.id == path)
                entry = residual.entry;
        return entry;
    };
    // Holds the new failure of each retried path that is still there. All the bookkeeping below
    // rests on it: a path in `paths` but not in this map counts as gone.
    QHash<QString, AppUninstallResult::Failure> stillFailing;
    if (mode == Escalation::administrator) {
        if (onProgress)
            onProgress(AppLocalization::string(QStringLiteral("app-uninstaller.administrator-step")));
        QList<PrivilegedRemoval::Target> targets;
        for (const QString& path : paths) {
            const AppScannedEntry entry = scannedEntry(path);
            // Without a recorded identity the helper would have nothing to compare, so the path is
            // not sent and fails as changed, with no further remedy.
            if (entry.identity.isRecorded())
                targets.append({path, entry.identity});
            else
                stillFailing.insert(path, {path, QFileInfo(path).fileName(),
                                           AppLocalization::string(QStringLiteral("junk.failure.changed")),
                                           AppUninstallResult::Failure::Remedy::none});
        }
        // Stays at its defaults when there is no runner or no target. Items still on disk then get
        // the declined text, as standardError is empty.
        CommandRunner::Result run;
        if (m_dependencies.privilegedRunner && !targets.isEmpty())
            run = PrivilegedRemoval::run(*m_dependencies.privilegedRunner, m_dependencies.helperPath, targets);
        // What the helper says is only its side: an item counts as gone when it is.
        {
            for (const PrivilegedRemoval::Target& target : std::as_const(targets))
                if (const QString& path = target.path; uninstallerPathExists(path)) {
                    // One run covers all targets, so each one that stayed shows the same text,
                    // limited to the first 4096 bytes of the error output.
                    const QString reason = QString::fromUtf8(run.standardError.left(4096)).trimmed();
                    stillFailing.insert(path, {path, QFileInfo(path).fileName(),
                                               reason.isEmpty() ? AppLocalization::string(
                                                   QStringLiteral("app-uninstaller.administrator-declined"))
                                                                : reason,
                                               AppUninstallResult::Failure::Remedy::none});
                }
        }
    } else {
        for (const AppUninstallResult::Failure& failure : previous.failures) {
            if (!paths.contains(failure.path))
                continue;
            if (onProgress)
                onProgress(AppLocalization::format(QStringLiteral("app-uninstaller.deleting-item"), {failure.name}));
            // The size can be 0 because the freed bytes are added further down from the leftover's
            // or part's own size.
            const UninstallerStep step = uninstallerRemove(failure.path, failure.name, 0, scannedEntry(failure.path),
                                                           nullptr, m_dependencies.environment.home);
            if (!step.gone)
                stillFailing.insert(failure.path, step.failure);
        }
    }

    // What is gone now moves from the failures to the removed, counted once.
    QList<AppUninstallResult::Failure> failures;
    // Failures not retried are kept, retried ones that failed again get their new reason, and the
    // rest drop out. If A needs an administrator and B a permanent deletion, an administrator run
    // that removes A leaves only B.
    for (const AppUninstallResult::Failure& failure : previous.failures) {
        if (!paths.contains(failure.path))
            failures.append(failure);
        else if (stillFailing.contains(failure.path))
            failures.append(stillFailing.value(failure.path));
    }
    auto isGone = [&](const QString& path) { return paths.contains(path) && !stillFailing.contains(path); };
    QList<AppResidualItem> failed;
    for (const AppResidualItem& residual : previous.failedResiduals) {
        if (isGone(residual.id)) {
            result.deletedResiduals.append(residual);
            result.totalFreedBytes += residual.size;
        } else {
            failed.append(residual);
        }
    }
    result.failedResiduals = failed;
    // A Flatpak or a system application has no main parts to retry here; only its leftovers can
    // change.
    if (!previous.mainAppDeleted && !app.isSystemApp && app.source != AppSourceKind::flatpak) {
        bool allGone = true;
        bool anyNow = false;
        // A part absent from disk but not retried was dealt with earlier and adds no bytes. If the
        // 200-byte launcher was trashed before and the 4800-byte folder goes now, 4800 is added
        // and the application counts as deleted.
        for (const MainPart& part : mainParts(app)) {
            if (isGone(part.path)) {
                anyNow = true;
                result.totalFreedBytes += part.size;
            } else if (uninstallerPathExists(part.path)) {
                allGone = false;
            }
        }
        // anyNow keeps a retry that removed only leftovers from changing the application's own
        // outcome. If one part is still there, the earlier error message stays.
        if (allGone && anyNow) {
            result.mainAppDeleted = true;
            result.mainRemoval = AppRemovalKind::deleted;
            result.errorMessage.reset();
        }
    }
    result.failures = failures;
    // Compared with the earlier count, so the kind changes only if this step itself removed a
    // leftover.
    if (!result.deletedResiduals.isEmpty() && result.deletedResiduals.size() > previous.deletedResiduals.size())
        result.residualRemoval = AppRemovalKind::deleted;
    return result;
}
