#pragma once

#include "Core/Models/JunkCleanResult.h"
#include "Core/Models/JunkScanResult.h"
#include "Core/Models/ToolStateModel.h"
#include "Core/Services/JunkCleanerJobs.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The junk cleaner screen without its widgets: what to scan, the last result, the selection,
// the open groups, the running scan or cleaning with its progress, and the two messages.
// Every change happens on the GUI thread and ends with stateChanged(). Jobs report through
// watchers owned by the model, so a job that outlives the screen writes nowhere.
class JunkCleanerScreenModel : public ToolStateModel {
    Q_OBJECT
public:
    struct State {
        // The folder to scan; none means the whole home.
        std::optional<QString> customFolder;
        bool isScanning = false;
        double scanProgress = 0;
        QString scanStatus;
        std::optional<JunkScanResult> scanResult;
        // Grows by one with every new result, so a view knows when to rebuild its list.
        int resultGeneration = 0;
        QSet<QString> selectedItemIDs;
        QSet<QString> expandedGroupIDs;
        bool isCleaning = false;
        double cleanProgress = 0;
        QString cleanCurrentItemName;
        qint64 cleanFreedBytes = 0;
        int cleanCurrentIndex = 0;
        int cleanTotalCount = 0;
        bool showConfirmClean = false;
        std::optional<QString> feedbackMessage;
        std::optional<QString> errorMessage;
        // Each item the last cleaning left in place, with the reason, one line each; shown in
        // the result card, which then reads as a partial result.
        QStringList lastFailures;
    };

    // Over a service of its own for the real home.
    explicit JunkCleanerScreenModel(QObject* parent = nullptr);
    explicit JunkCleanerScreenModel(JunkCleanerJobs jobs, QObject* parent = nullptr);
    ~JunkCleanerScreenModel() override;

    const State& state() const { return m_state; }
    bool isBusy() const { return m_state.isScanning || m_state.isCleaning; }

    // The screen came into view: scans the whole home unless a result exists or a scan runs.
    void appear();
    void startScan();
    // Scope menu: the whole home, then a scan.
    void chooseWholeHome();
    // The folder picker's answer: the first path becomes the scope (remembered, and allowed
    // for removal) and is scanned; an empty list changes nothing.
    void handlePickedFolders(const QStringList& paths);
    void handlePickerError(const QString& message);

    void selectAll();
    void selectRecommendedSafe();
    void selectNone();
    // All groups open → close all; otherwise open all.
    void toggleExpandAll();
    bool allGroupsExpanded() const;
    // A whole group: all selected → none; otherwise all. Ignored while cleaning.
    void toggleGroupSelection(const QString& groupId);
    void toggleItem(const QString& itemId);
    void toggleExpanded(const QString& groupId);

    qint64 selectedBytes() const;
    // What the confirmation lists: the selected items of the result, in result order.
    QStringList selectedPaths() const;

    // The clean button: asks for confirmation only.
    void requestClean();
    void cancelClean();
    // The confirmation's destructive action.
    void confirmClean();

    void dismissFeedback();
    void dismissError();

private:
    void beginScan(bool keepFeedback);
    void finishScan(const JunkScanResult& result);
    void failScan(const QString& message);
    void executeCleaning();
    void finishCleaning(const JunkCleanResult& result);
    void failCleaning(const QString& message);
    void applyCleanProgress(double fraction, const QString& name, qint64 freed, int number, int count);
    void applyScanProgress(double fraction, const QString& status);

    JunkCleanerJobs m_jobs;
    State m_state;
    // The job in flight, so the jobs (and their service) stay alive until it ends.
    QFuture<void> m_activeJob;
    // Progress reports arrive from the job's thread; they reach the model only while it lives.
    std::shared_ptr<JunkCleanerScreenModel*> m_self;
};
