#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/CancellationToken.h"
#include "Features/Organization/AppUninstaller/AppUninstallerService.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The uninstaller screen without its widgets: the list with its search and order, the
// leftover ticks, the pending confirmation, the run with its progress, the result and the
// stronger means offered after it. Every change happens on the GUI thread and ends with
// stateChanged(); jobs report through watchers the model owns.
class AppUninstallerScreenModel : public ToolStateModel {
    Q_OBJECT
public:
    using Escalation = AppUninstallEngine::Escalation;

    // What the result modal shows, worked out from the outcome.
    struct ResultPresentation {
        bool success = false; // check mark and complete title, else triangle and partial title
        QString titleKey;
        QString firstLine;
        QString freedLine;
        QString clearedLine;      // empty: not shown
        QString failedLine;       // empty: not shown
        QString errorLine;        // empty: not shown
        QStringList failureLines; // each item that stayed, with why
        QString revealPath;       // empty: no reveal button
        QString revealKey;
        bool offersDelete = false; // "delete permanently" for items inside the user's folders
        bool offersAdministrator = false;
    };

    explicit AppUninstallerScreenModel(QObject* parent = nullptr);
    explicit AppUninstallerScreenModel(std::shared_ptr<AppUninstallerService> service, QObject* parent = nullptr);
    ~AppUninstallerScreenModel() override;

    // State.
    const QList<InstalledAppItem>& apps() const { return m_apps; }
    bool isLoading() const { return m_isLoading; }
    QString progressText() const { return m_progressText; }
    double progressRatio() const { return m_progressRatio; }
    QString searchText() const { return m_searchText; }
    bool sortDescendingSize() const { return m_sortDescendingSize; }
    std::optional<QString> expandedAppID() const { return m_expandedAppID; }
    const QHash<QString, QSet<QString>>& selectedResidualMap() const { return m_selectedResidualMap; }
    const std::optional<InstalledAppItem>& appToUninstall() const { return m_appToUninstall; }
    bool isUninstalling() const { return m_isUninstalling; }
    QString uninstallProgressStep() const { return m_uninstallProgressStep; }
    const std::optional<InstalledAppItem>& uninstallingAppTarget() const { return m_uninstallingAppTarget; }
    const std::optional<AppUninstallResult>& uninstallResult() const { return m_uninstallResult; }
    const std::optional<Escalation>& pendingEscalation() const { return m_pendingEscalation; }
    // Flatpak is not on this machine (known once a load has asked).
    bool flatpakAbsent() const { return m_flatpakAbsent; }
    // Grows with every loaded list, so a view knows when to rebuild its cards.
    int generation() const { return m_generation; }

    // Derived.
    QList<InstalledAppItem> filteredApps() const;
    qint64 totalOccupiedBytes() const;
    bool isAppRunning(const InstalledAppItem& app) const;
    static bool shouldShowFileNameTag(const InstalledAppItem& app);
    // The ticked leftovers: the map's entry, else every leftover.
    QSet<QString> effectiveSelection(const InstalledAppItem& app) const;
    // The application and its ticked leftovers: what a removal would free at most.
    qint64 confirmationBytes(const InstalledAppItem& app) const;
    QString confirmationMessage() const;
    // What the confirmation lists: the application's path (and its program's folder), then
    // each ticked leftover's.
    QStringList confirmationPaths() const;
    ResultPresentation resultPresentation() const;
    static ResultPresentation presentationFor(const AppUninstallResult& result);
    QStringList escalationPaths(Escalation mode) const;
    QString escalationMessage() const;

    // Actions.
    void loadInstalledApps();
    void setSearchText(const QString& text);
    void toggleSortOrder();
    void toggleExpanded(const QString& appID);
    void toggleResidualSelection(const QString& appID, const QString& residualID);
    // Asks whether the application runs now and then opens the confirmation, so that the
    // confirmation names a running application even when it was started after the listing.
    void requestUninstall(const QString& appID);
    void cancelUninstall();
    void executeUninstall();
    void dismissResult();
    void requestEscalation(Escalation mode);
    void cancelEscalation();
    void confirmEscalation();

private:
    void finishLoad(const AppProcessControl::RunningIdentifiers& running, const QList<InstalledAppItem>& apps);
    void finishRun(const InstalledAppItem& app, const AppUninstallResult& result);
    void failRun(const InstalledAppItem& app, const QString& message);

    std::shared_ptr<AppUninstallerService> m_service;
    QList<InstalledAppItem> m_apps;
    bool m_isLoading = true;
    QString m_progressText;
    double m_progressRatio = 0;
    QString m_searchText;
    bool m_sortDescendingSize = true;
    std::optional<QString> m_expandedAppID;
    QHash<QString, QSet<QString>> m_selectedResidualMap;
    std::optional<InstalledAppItem> m_appToUninstall;
    bool m_isUninstalling = false;
    QString m_uninstallProgressStep;
    std::optional<InstalledAppItem> m_uninstallingAppTarget;
    std::optional<AppUninstallResult> m_uninstallResult;
    // The application of the shown result, for the stronger means.
    std::optional<InstalledAppItem> m_resultApp;
    std::optional<Escalation> m_pendingEscalation;
    AppProcessControl::RunningIdentifiers m_running;
    // Applications a run found running that the last running list did not show.
    QSet<QString> m_startedMeanwhile;
    // The confirmation opens again because the run found its application started meanwhile.
    bool m_askAgainBecauseRunning = false;
    int m_requestTicket = 0;
    bool m_flatpakAbsent = false;
    int m_generation = 0;
    int m_loadTicket = 0;
    CancellationToken m_scanToken;
    // Progress reports come from the worker thread; they reach the model only while it lives.
    std::shared_ptr<AppUninstallerScreenModel*> m_self;
};
