/*
 * Holds the state of the uninstaller screen and leads each removal through its stages.
 * loadInstalledApps() gathers the list, requestUninstall() opens a confirmation,
 * executeUninstall() starts the run, and finishRun() or failRun() ends it. A shown result can lead
 * through requestEscalation() and confirmEscalation() into a second run that ends the same way.
 * The service answers later through callbacks, so tickets and `m_isUninstalling` decide whether an
 * answer or a request still counts. presentationFor() finally turns a result into the texts and
 * offers that the result card shows.
 */
#include "Features/Organization/AppUninstaller/AppUninstallerScreenModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Shared/ByteCountFormatter.h"

#include <QCollator>
#include <QLocale>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <utility>

AppUninstallerScreenModel::AppUninstallerScreenModel(QObject* parent)
    : AppUninstallerScreenModel(AppUninstallerService::shared(), parent)
{
}

// `m_self` is a shared holder of the pointer to this model. Callbacks keep only a weak reference
// to it, so they can find out whether the model still exists without keeping anything alive.
AppUninstallerScreenModel::AppUninstallerScreenModel(std::shared_ptr<AppUninstallerService> service, QObject* parent)
    : ToolStateModel(parent), m_service(std::move(service)),
      m_progressText(AppLocalization::string(QStringLiteral("app-uninstaller.scanning"))),
      m_self(std::make_shared<AppUninstallerScreenModel*>(this))
{
}

// Clearing the holder matters for a callback that has already locked it: it then reads null
// instead of a pointer to a destroyed model.
AppUninstallerScreenModel::~AppUninstallerScreenModel()
{
    // Closing the screen stops a listing between applications; a removal runs to its end.
    m_scanToken.cancel();
    *m_self = nullptr;
}

// Each load draws a new ticket, and answers with an older one are dropped. If a second load starts
// while the first still runs, the ticket goes from 1 to 2, and whatever load 1 still delivers no
// longer matches.
void AppUninstallerScreenModel::loadInstalledApps()
{
    m_scanToken.cancel();
    // A fresh token is needed, because the cancelled one would stop the new scan as well.
    m_scanToken = CancellationToken();
    const int ticket = ++m_loadTicket;
    m_isLoading = true;
    m_progressRatio = 0;
    m_progressText = AppLocalization::string(QStringLiteral("app-uninstaller.scanning"));
    changed();

    // The running list and the applications are asked for in this order; the list shows once both came.
    struct Load {
        // Optionals tell "not answered yet" from "answered with an empty list", which is a valid
        // outcome for both.
        std::optional<AppProcessControl::RunningIdentifiers> running;
        std::optional<QList<InstalledAppItem>> apps;
    };
    auto load = std::make_shared<Load>();
    // Both answers call this, and only the later one finds the two values set. The order in which
    // they arrive therefore does not matter.
    auto finishWhenBoth = [this, load, ticket] {
        if (ticket == m_loadTicket && load->running && load->apps)
            finishLoad(*load->running, *load->apps);
    };
    m_service->getRunningAppIdentifiers(
        this, [load, finishWhenBoth](const AppProcessControl::RunningIdentifiers& identifiers) {
            load->running = identifiers;
            finishWhenBoth();
        });
    std::weak_ptr<AppUninstallerScreenModel*> self = m_self;
    // Touches no member of the model directly. It posts the update to the model's own event loop,
    // so the scan may report from another thread.
    auto progress = [self, ticket](double ratio, const QString& text) {
        const auto alive = self.lock();
        if (!alive || !*alive)
            return;
        QPointer<AppUninstallerScreenModel> model(*alive);
        QMetaObject::invokeMethod(
            *alive,
            [model, ticket, ratio, text] {
                // Checked again on delivery, since the queue may have held the update for a while.
                // The model may be gone, a newer load may run, or this load may be complete, and a
                // late update must not overwrite that state.
                if (!model || model->m_loadTicket != ticket || !model->m_isLoading)
                    return;
                model->m_progressRatio = ratio;
                model->m_progressText = text;
                emit model->stateChanged();
            },
            Qt::QueuedConnection);
    };
    m_service->scanInstalledApps(progress, m_scanToken, this,
                                 [load, finishWhenBoth](const QList<InstalledAppItem>& apps) {
                                     load->apps = apps;
                                     finishWhenBoth();
                                 });
    // This answer does not hold back the list. It updates the screen on its own whenever it comes,
    // as long as the load is still the current one.
    m_service->isFlatpakPresent(this, [this, ticket](bool present) {
        if (ticket != m_loadTicket)
            return;
        m_flatpakAbsent = !present;
        changed();
    });
}

// Replaces the list and resets all ticks to what the scan proposes, so choices made before a
// reload are lost.
void AppUninstallerScreenModel::finishLoad(const AppProcessControl::RunningIdentifiers& running,
                                           const QList<InstalledAppItem>& apps)
{
    m_running = running;
    m_apps = apps;
    m_isLoading = false;
    m_selectedResidualMap.clear();
    for (const InstalledAppItem& app : m_apps) {
        QSet<QString> ticked;
        for (const AppResidualItem& residual : app.residuals)
            if (residual.isSelected)
                ticked.insert(residual.id);
        // Inserted even when nothing is ticked. A missing entry means "everything ticked" to
        // effectiveSelection(), so leaving out an empty set would turn the choice into its
        // opposite.
        m_selectedResidualMap.insert(app.id, ticked);
    }
    ++m_generation;
    changed();
}

// Filters and sorts a copy and leaves `m_apps` in scan order. The search text is trimmed and its
// case ignored, and an empty query keeps every application.
QList<InstalledAppItem> AppUninstallerScreenModel::filteredApps() const
{
    const QString query = m_searchText.trimmed();
    QList<InstalledAppItem> kept;
    for (const InstalledAppItem& app : m_apps) {
        bool match = query.isEmpty() || app.name.contains(query, Qt::CaseInsensitive)
                     || app.bundleFileName.contains(query, Qt::CaseInsensitive)
                     || (app.bundleId && app.bundleId->contains(query, Qt::CaseInsensitive));
        // The aliases are searched only if neither name, file name nor id matched, and the loop
        // stops at the first hit.
        for (qsizetype i = 0; !match && i < app.aliases.size(); ++i)
            match = app.aliases.at(i).contains(query, Qt::CaseInsensitive);
        if (match)
            kept.append(app);
    }
    if (m_sortDescendingSize) {
        // A stable sort keeps applications of equal size in scan order, so cards do not swap
        // places between two calls.
        std::stable_sort(kept.begin(), kept.end(), [](const InstalledAppItem& a, const InstalledAppItem& b) {
            return a.totalSize() > b.totalSize();
        });
    } else {
        // The C locale's collator has no numeric mode; English rules stand in for it.
        const QLocale selected = AppLocalization::selectedLocale();
        QCollator collator(selected.language() == QLocale::C ? QLocale(QLocale::English) : selected);
        // Compares runs of digits as numbers, so "Tool 2" comes before "Tool 10".
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(kept.begin(), kept.end(), [&collator](const InstalledAppItem& a, const InstalledAppItem& b) {
            return collator.compare(a.name, b.name) < 0;
        });
    }
    return kept;
}

// Sums the whole list, whatever the search shows and whichever leftovers are ticked.
qint64 AppUninstallerScreenModel::totalOccupiedBytes() const
{
    qint64 total = 0;
    for (const InstalledAppItem& app : m_apps)
        total += app.totalSize();
    return total;
}

// Combines the last list of processes with the applications a run has found running on its own.
// The second part makes the repeated confirmation mention it even when the list does not.
bool AppUninstallerScreenModel::isAppRunning(const InstalledAppItem& app) const
{
    return AppProcessControl::isRunning(app, m_running) || m_startedMeanwhile.contains(app.id);
}

// Tells whether the file name adds anything to the shown name. "Firefox" with the file "firefox"
// needs no tag, nor does "Demo.app" with "Demo", but "Files" with "org.demo.Files" does.
bool AppUninstallerScreenModel::shouldShowFileNameTag(const InstalledAppItem& app)
{
    const QString file = app.bundleFileName.trimmed();
    const QString name = app.name.trimmed();
    if (file.isEmpty())
        return false;
    if (name.compare(file, Qt::CaseInsensitive) == 0)
        return false;
    return name.compare(file + QStringLiteral(".app"), Qt::CaseInsensitive) != 0;
}

// A stored entry counts as it is, even when empty. Without one every leftover is taken as ticked,
// and toggleResidualSelection() starts from the same assumption.
QSet<QString> AppUninstallerScreenModel::effectiveSelection(const InstalledAppItem& app) const
{
    const auto entry = m_selectedResidualMap.constFind(app.id);
    if (entry != m_selectedResidualMap.constEnd())
        return *entry;
    QSet<QString> all;
    for (const AppResidualItem& residual : app.residuals)
        all.insert(residual.id);
    return all;
}

// With a main part of 100 MB, a ticked leftover of 20 MB and an unticked one of 5 MB this gives
// 120 MB. The main part of a system application counts as zero, since it is not removed.
qint64 AppUninstallerScreenModel::confirmationBytes(const InstalledAppItem& app) const
{
    const QSet<QString> ticked = effectiveSelection(app);
    qint64 bytes = app.isSystemApp ? 0 : app.mainSize;
    for (const AppResidualItem& residual : app.residuals)
        if (ticked.contains(residual.id))
            bytes += residual.size;
    return bytes;
}

// Builds the text in a fixed order: the notice that the application started meanwhile, the
// question with count and size, the notes on its source, and last the warning that it is running.
// Without an open confirmation it is empty.
QString AppUninstallerScreenModel::confirmationMessage() const
{
    if (!m_appToUninstall)
        return {};
    const InstalledAppItem& app = *m_appToUninstall;
    QSet<QString> ticked = effectiveSelection(app);
    int count = 0;
    // Counts the application's leftovers that are ticked rather than the size of the set, because
    // the set may hold ids that match none of them.
    for (const AppResidualItem& residual : app.residuals)
        count += ticked.contains(residual.id) ? 1 : 0;
    // The tag shows the full file name with its extension, for example "Files
    // (org.demo.Files.desktop)".
    const QString shownName = shouldShowFileNameTag(app) ? app.name + QStringLiteral(" (")
                                                               + QFileInfo(app.appPath).fileName() + QLatin1Char(')')
                                                         : app.name;
    QString message = AppLocalization::formatCount(
        count, L10N_KEY("app-uninstaller.confirm-message.one"), L10N_KEY("app-uninstaller.confirm-message"),
        {shownName, count, ByteCountFormatter::fileString(confirmationBytes(app))});
    if (m_askAgainBecauseRunning)
        message = AppLocalization::format(QStringLiteral("app-uninstaller.started-meanwhile"), {app.name})
                  + QLatin1Char('\n') + message;
    if (app.source == AppSourceKind::flatpak)
        message +=
            QLatin1Char('\n')
            + AppLocalization::string(app.systemInstallation ? QStringLiteral("app-uninstaller.flatpak-system-note")
                                                             : QStringLiteral("app-uninstaller.flatpak-user-note"));
    // These two cases warn that the program itself stays: either a package owns it, or the scan
    // found no folder of its own to remove along with the launcher.
    if (app.source == AppSourceKind::packageLauncher)
        message +=
            QLatin1Char('\n')
            + AppLocalization::format(QStringLiteral("app-uninstaller.package-launcher-note"), {app.packageName});
    else if (app.source == AppSourceKind::desktopEntry && app.programFolder.isEmpty())
        message += QLatin1Char('\n') + AppLocalization::string(QStringLiteral("app-uninstaller.launcher-only-note"));
    // A launcher's program that stays installed is not asked to quit.
    if (app.source != AppSourceKind::packageLauncher && isAppRunning(app))
        message +=
            QLatin1Char('\n') + AppLocalization::format(QStringLiteral("app-uninstaller.running-warning"), {app.name});
    return message;
}

// Lists the application first, then its program folder if it has one, then the ticked leftovers.
// It uses the same selection as the message, so count and list agree.
QStringList AppUninstallerScreenModel::confirmationPaths() const
{
    if (!m_appToUninstall)
        return {};
    QStringList paths{m_appToUninstall->appPath};
    if (!m_appToUninstall->programFolder.isEmpty())
        paths.append(m_appToUninstall->programFolder);
    const QSet<QString> ticked = effectiveSelection(*m_appToUninstall);
    for (const AppResidualItem& residual : m_appToUninstall->residuals)
        if (ticked.contains(residual.id))
            paths.append(residual.path);
    return paths;
}

void AppUninstallerScreenModel::setSearchText(const QString& text)
{
    assign(m_searchText, text);
}

void AppUninstallerScreenModel::toggleSortOrder()
{
    m_sortDescendingSize = !m_sortDescendingSize;
    changed();
}

// Only one id is stored, so opening a card closes the one that was open, and a second click on the
// same card closes it.
void AppUninstallerScreenModel::toggleExpanded(const QString& appID)
{
    if (m_expandedAppID == appID)
        m_expandedAppID.reset();
    else
        m_expandedAppID = appID;
    changed();
}

// Flips one leftover and stores the full set. With leftovers a, b and c and no entry yet, toggling
// b starts from all three and stores a and c; starting from an empty set would leave only b
// ticked.
void AppUninstallerScreenModel::toggleResidualSelection(const QString& appID, const QString& residualID)
{
    QSet<QString> selection;
    const auto entry = m_selectedResidualMap.constFind(appID);
    if (entry != m_selectedResidualMap.constEnd()) {
        selection = *entry;
    } else {
        for (const InstalledAppItem& app : m_apps)
            if (app.id == appID) {
                for (const AppResidualItem& residual : app.residuals)
                    selection.insert(residual.id);
                break;
            }
    }
    if (selection.contains(residualID))
        selection.remove(residualID);
    else
        selection.insert(residualID);
    m_selectedResidualMap.insert(appID, selection);
    changed();
}

// Opens the confirmation only after a fresh list of processes has come in, so that it can warn
// about a running application. System applications, unknown ids and requests during a run are
// ignored.
void AppUninstallerScreenModel::requestUninstall(const QString& appID)
{
    if (m_isUninstalling)
        return;
    for (const InstalledAppItem& app : m_apps)
        if (app.id == appID && !app.isSystemApp) {
            // With two quick requests only the last one opens its confirmation, as the first
            // answer carries an outdated ticket. The application is captured by value because the
            // list may change before the answer comes.
            const int ticket = ++m_requestTicket;
            m_service->getRunningAppIdentifiers(
                this, [this, app, ticket](const AppProcessControl::RunningIdentifiers& identifiers) {
                    if (ticket != m_requestTicket || m_isUninstalling)
                        return;
                    m_running = identifiers;
                    m_askAgainBecauseRunning = false;
                    m_appToUninstall = app;
                    changed();
                });
            return;
        }
}

void AppUninstallerScreenModel::cancelUninstall()
{
    // Outdates a process query that is still on its way, which would otherwise open the
    // confirmation after the user has cancelled.
    ++m_requestTicket;
    m_appToUninstall.reset();
    m_askAgainBecauseRunning = false;
    changed();
}

// Runs what the open confirmation showed. `m_isUninstalling` is set before the service is called
// and blocks further runs until finishRun() or failRun() clears it.
void AppUninstallerScreenModel::executeUninstall()
{
    if (!m_appToUninstall || m_isUninstalling)
        return;
    // A copy, because the optional is reset a few lines below while the run and its callbacks
    // still need the application.
    const InstalledAppItem app = *m_appToUninstall;
    const QSet<QString> selection = effectiveSelection(app);
    // What the confirmation said: a running application the user was told of may be asked to quit.
    const bool quitConfirmed = isAppRunning(app);
    m_appToUninstall.reset();
    m_askAgainBecauseRunning = false;
    m_uninstallingAppTarget = app;
    m_isUninstalling = true;
    m_uninstallProgressStep =
        AppLocalization::format(QStringLiteral("app-uninstaller.preparing-uninstall"), {app.name});
    changed();
    std::weak_ptr<AppUninstallerScreenModel*> self = m_self;
    // Works like the progress callback of a load: it finds the model through the weak holder and
    // posts the text to the model's event loop.
    auto step = [self](const QString& text) {
        const auto alive = self.lock();
        if (!alive || !*alive)
            return;
        QPointer<AppUninstallerScreenModel> model(*alive);
        QMetaObject::invokeMethod(
            *alive,
            [model, text] {
                // A step still in the queue when the run ends is dropped.
                if (!model || !model->m_isUninstalling)
                    return;
                model->m_uninstallProgressStep = text;
                emit model->stateChanged();
            },
            Qt::QueuedConnection);
    };
    m_service->uninstall(
        app, selection, step, quitConfirmed, this,
        [this, app](const AppUninstallResult& result) { finishRun(app, result); },
        [this, app](const QString& message) { failRun(app, message); });
}

// Ends both a first run and an escalated one. Clearing the running state comes first, so that
// every outcome below leaves the screen usable again.
void AppUninstallerScreenModel::finishRun(const InstalledAppItem& app, const AppUninstallResult& result)
{
    m_isUninstalling = false;
    m_uninstallingAppTarget.reset();
    if (result.stoppedBecauseRunning) {
        // Nothing was touched: the confirmation opens again and now says it runs.
        m_startedMeanwhile.insert(app.id);
        // The confirmation now counts the application as running, so the next executeUninstall()
        // passes `quitConfirmed` as true and the run may ask it to quit. No result is stored, as
        // there is nothing to report.
        m_askAgainBecauseRunning = true;
        m_appToUninstall = app;
        changed();
        return;
    }
    // A card leaves only when its application is gone; otherwise it stays as scanned.
    if (result.mainAppDeleted)
        m_apps.erase(std::remove_if(m_apps.begin(), m_apps.end(),
                                    [&app](const InstalledAppItem& item) { return item.id == app.id; }),
                     m_apps.end());
    // The application is kept next to its result because confirmEscalation() needs both, and the
    // card may already have left the list.
    m_resultApp = app;
    m_uninstallResult = result;
    changed();
}

// Wraps the message in a result of its own, so a failed call appears on the same card as a
// finished one. `mainAppDeleted` stays false, which gives the partial title and a button that
// leads to the application.
void AppUninstallerScreenModel::failRun(const InstalledAppItem& app, const QString& message)
{
    AppUninstallResult result;
    result.appName = app.name;
    result.appPath = app.appPath;
    result.errorMessage = AppLocalization::format(QStringLiteral("app-uninstaller.error-failed"), {message});
    m_isUninstalling = false;
    m_uninstallingAppTarget.reset();
    m_resultApp = app;
    m_uninstallResult = result;
    changed();
}

// Drops the pending escalation too, since it refers to paths of the result that is going away.
void AppUninstallerScreenModel::dismissResult()
{
    m_uninstallResult.reset();
    m_pendingEscalation.reset();
    m_resultApp.reset();
    changed();
}

QStringList AppUninstallerScreenModel::escalationPaths(Escalation mode) const
{
    return m_uninstallResult ? AppUninstallEngine::escalationPaths(*m_uninstallResult, mode) : QStringList{};
}

// Only opens the question. A mode for which the current result has no paths is ignored, so the
// user is not asked about nothing.
void AppUninstallerScreenModel::requestEscalation(Escalation mode)
{
    if (escalationPaths(mode).isEmpty() || m_isUninstalling)
        return;
    m_pendingEscalation = mode;
    changed();
}

void AppUninstallerScreenModel::cancelEscalation()
{
    m_pendingEscalation.reset();
    changed();
}

// The count is worked out from the current result at each call, and the mode picks the wording.
// Without a pending escalation the text is empty.
QString AppUninstallerScreenModel::escalationMessage() const
{
    if (!m_pendingEscalation)
        return {};
    const int count = int(escalationPaths(*m_pendingEscalation).size());
    if (*m_pendingEscalation == Escalation::administrator)
        return AppLocalization::formatCount(count, L10N_KEY("app-uninstaller.administrator-confirm-message.one"),
                                            L10N_KEY("app-uninstaller.administrator-confirm-message"), {count});
    return AppLocalization::formatCount(count, L10N_KEY("app-uninstaller.delete-confirm-message.one"),
                                        L10N_KEY("app-uninstaller.delete-confirm-message"), {count});
}

// Starts a second run from the shown result. All three parts must be present: the mode the user
// agreed to, the result that lists what stayed, and the application it belongs to.
void AppUninstallerScreenModel::confirmEscalation()
{
    if (!m_pendingEscalation || !m_uninstallResult || !m_resultApp || m_isUninstalling)
        return;
    const Escalation mode = *m_pendingEscalation;
    const InstalledAppItem app = *m_resultApp;
    // Copied before the reset below, since the service works on from what the previous run left
    // behind.
    const AppUninstallResult previous = *m_uninstallResult;
    m_pendingEscalation.reset();
    m_uninstallResult.reset();
    m_uninstallingAppTarget = app;
    m_isUninstalling = true;
    m_uninstallProgressStep =
        AppLocalization::format(QStringLiteral("app-uninstaller.preparing-uninstall"), {app.name});
    changed();
    // Ends in the same two functions as a normal run, so the new result takes the place of the old
    // one and can offer a further escalation.
    m_service->escalate(
        app, previous, mode, {}, this, [this, app](const AppUninstallResult& result) { finishRun(app, result); },
        [this, app](const QString& message) { failRun(app, message); });
}

// Without a result this returns an empty presentation rather than failing.
AppUninstallerScreenModel::ResultPresentation AppUninstallerScreenModel::resultPresentation() const
{
    return m_uninstallResult ? presentationFor(*m_uninstallResult) : ResultPresentation{};
}

namespace {
// The first line once the program went, by how it went.
constexpr EnumText<AppRemovalKind> removalSuccessKeys[] = {
    {AppRemovalKind::trashed, u"app-uninstaller.success-moved-to-trash"},
    {AppRemovalKind::deleted, u"app-uninstaller.success-deleted"},
    {AppRemovalKind::uninstalled, u"app-uninstaller.success-uninstalled"},
    {AppRemovalKind::none, u"app-uninstaller.success-already-gone"},
};
} // namespace

// Depends on the given result alone and reads nothing of the model's state.
AppUninstallerScreenModel::ResultPresentation
AppUninstallerScreenModel::presentationFor(const AppUninstallResult& result)
{
    ResultPresentation view;
    view.success = result.mainAppDeleted;
    view.titleKey = result.mainAppDeleted ? QStringLiteral("app-uninstaller.complete-title")
                                          : QStringLiteral("app-uninstaller.partial-title");
    // The starting value is the wording for a failure, and it is replaced only when the
    // application is gone.
    QString firstKey = QStringLiteral("app-uninstaller.fail-moved-to-trash");
    const bool deleted = result.mainRemoval == AppRemovalKind::deleted;
    if (result.mainAppDeleted) {
        const QString successKey = EnumTexts::text(removalSuccessKeys, result.mainRemoval);
        // A kind without a row in the table keeps the wording set above instead of showing an
        // empty line.
        if (!successKey.isEmpty())
            firstKey = successKey;
        // Say plainly when only a launcher went and the program itself stayed.
        if (result.launcherOnly && result.mainRemoval != AppRemovalKind::none)
            firstKey = !result.keptPackage.isEmpty()
                           ? (deleted ? QStringLiteral("app-uninstaller.success-launcher-package-deleted")
                                      : QStringLiteral("app-uninstaller.success-launcher-package"))
                           : (deleted ? QStringLiteral("app-uninstaller.success-launcher-only-deleted")
                                      : QStringLiteral("app-uninstaller.success-launcher-only"));
    }
    QVariantList names{result.appName};
    // Both launcher texts for packages, trashed and deleted, share this prefix and take the
    // package name as their second value. A new key with the same prefix gets it as well.
    if (firstKey.startsWith(QLatin1String("app-uninstaller.success-launcher-package")))
        names.append(result.keptPackage);
    view.firstLine = AppLocalization::format(firstKey, names);
    view.freedLine = AppLocalization::format(QStringLiteral("app-uninstaller.freed-summary"),
                                             {ByteCountFormatter::fileString(result.totalFreedBytes)});
    if (!result.deletedResiduals.isEmpty()) {
        // The leftovers have their own kind of removal, which can differ from the application's: a
        // Flatpak is uninstalled while its leftovers go to the Trash.
        const bool deleted = result.residualRemoval == AppRemovalKind::deleted;
        view.clearedLine = AppLocalization::formatCount(result.deletedResiduals.size(),
                                                        deleted ? L10N_KEY("app-uninstaller.residuals-deleted.one")
                                                                : L10N_KEY("app-uninstaller.residuals-cleared.one"),
                                                        deleted ? L10N_KEY("app-uninstaller.residuals-deleted")
                                                                : L10N_KEY("app-uninstaller.residuals-cleared"),
                                                        {int(result.deletedResiduals.size())});
    }
    if (!result.failedResiduals.isEmpty())
        view.failedLine = AppLocalization::formatCount(
            result.failedResiduals.size(), L10N_KEY("app-uninstaller.residuals-failed.one"),
            L10N_KEY("app-uninstaller.residuals-failed"), {int(result.failedResiduals.size())});
    if (result.errorMessage && !result.errorMessage->isEmpty())
        view.errorLine = *result.errorMessage;
    if (result.survivingProcesses > 0) {
        const QString note =
            AppLocalization::formatCount(result.survivingProcesses, L10N_KEY("app-uninstaller.still-running.one"),
                                         L10N_KEY("app-uninstaller.still-running"), {result.survivingProcesses});
        // The note on surviving processes goes below an existing error on a line of its own, so
        // neither hides the other.
        view.errorLine = view.errorLine.isEmpty() ? note : view.errorLine + QLatin1Char('\n') + note;
    }
    for (const AppUninstallResult::Failure& failure : result.failures)
        view.failureLines.append(
            AppLocalization::format(QStringLiteral("junk.failure.line.format"), {failure.path, failure.reason}));
    // The application comes before any leftover: if it stayed, the button leads to it, otherwise
    // to the first leftover that failed. When both are gone the path stays empty and the card
    // shows no button.
    if (!result.mainAppDeleted && result.appPath) {
        view.revealPath = *result.appPath;
        view.revealKey = QStringLiteral("app-uninstaller.locate-app");
    } else if (!result.failedResiduals.isEmpty()) {
        view.revealPath = result.failedResiduals.first().path;
        view.revealKey = QStringLiteral("app-uninstaller.locate-residual");
    }
    // Each offer depends on the same path list that requestEscalation() checks, so a button
    // appears only where a click on it has something to act on.
    view.offersDelete = !AppUninstallEngine::escalationPaths(result, Escalation::deletePermanently).isEmpty();
    view.offersAdministrator = !AppUninstallEngine::escalationPaths(result, Escalation::administrator).isEmpty();
    return view;
}
