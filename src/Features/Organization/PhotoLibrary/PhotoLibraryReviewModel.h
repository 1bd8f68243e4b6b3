#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryDeleteTarget.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryReviewScan.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgress.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <any>
#include <functional>
#include <optional>

// What every photo-review screen does around its list, without widgets: library access, the
// resumable scan of its task, the selection and its measured size, the delete dialog's target
// and size, the deletion into Recently Deleted, the banner after it and the error alert. A
// screen's own model supplies the list: how a scan batch is analysed and merged, what a saved
// result shows, which photos the list holds and how a deletion shrinks it.
//
// Every change happens on the GUI thread and ends with stateChanged(). Work that reads the
// library (restoring, measuring, deleting) runs on worker threads; each result is applied
// only while it still answers the newest request.
class PhotoLibraryReviewModel : public ToolStateModel {
    Q_OBJECT
public:
    struct ReviewState {
        PhotoAuthorizationStatus authorization = PhotoAuthorizationStatus::notDetermined;
        bool isScanning = false;
        PhotoLibraryScanProgress scanProgress;
        qint64 currentTotalCount = 0;
        // A scan came to its end (finished, paused or failed) while this screen was open.
        bool didScan = false;
        QSet<QString> selectedIDs;
        qint64 selectedBytes = 0;
        bool isMeasuringSelection = false;
        // The open delete dialog's photos (only photos the list shows) and their size, absent
        // while it is being measured.
        std::optional<PhotoLibraryDeleteTarget> deleteTarget;
        std::optional<qint64> deleteTargetBytes;
        bool isDeleting = false;
        bool showSafeDeleteBanner = false;
        int lastDeletedCount = 0;
        qint64 lastDeletedBytes = 0;
        std::optional<ProcessingError> error;
        QString errorDetail;

        bool hasAccess() const { return PhotoAuthorizationStatuses::grantsAccess(authorization); }
    };

    ~PhotoLibraryReviewModel() override;

    const ReviewState& review() const { return m_review; }

    // The screen came into view: reads the access status and, with access, the saved scan.
    void appear();
    void requestAccess();
    // Start, continue or analyse new photos; pauses a running scan.
    void startOrResume();
    void pause();
    // Forgets the saved scan and scans again from the first photo.
    void rescan();

    void toggle(const QString& id);
    // Replaces the selection; ids the list does not show are left out.
    void setSelection(const QSet<QString>& ids);
    void clearSelection();

    // Opens the delete dialog for the photos of `target` that the list shows (none: nothing
    // opens) and measures exactly those.
    void requestDelete(const PhotoLibraryDeleteTarget& target);
    void cancelDelete();
    // The dialog's destructive button: deletes the target's photos.
    void confirmDelete();

    void dismissBanner();
    void dismissError();

    // Every photo id the list holds.
    virtual QSet<QString> listedIDs() const = 0;

    // Waits for the model's own library work (restoring, measuring, deleting) and applies what
    // it ended with, work that this starts included; not for scans.
    void waitForWork();

protected:
    explicit PhotoLibraryReviewModel(QObject* parent = nullptr);

    // The scan task the screen shows now.
    virtual PhotoLibraryScanTask currentTask() const = 0;
    virtual PhotoLibraryReviewScan::Plan scanPlan() const = 0;
    // What the saved result of a task shows; the reader runs on a worker thread (it may tidy
    // the saved result and save it again) and must hold nothing of the model.
    virtual std::function<std::any(PhotoLibraryScanTask)> resultReader() const = 0;
    // Shows a result made by restoredResult or by a scan batch of the current task.
    virtual void showResult(const std::any& result) = 0;
    virtual void clearResult() = 0;
    // Drops deleted photos from the list.
    virtual void removeFromList(const QSet<QString>& ids) = 0;

    // Follows scans of these tasks (a screen with modes has one per mode).
    void followScans(const QList<PhotoLibraryScanTask>& tasks);
    // The current task changed: shows its saved state, and its running scan if there is one.
    void switchTask();
    // Keeps the selection within the list after the list changed.
    void pruneSelection();

    // The selected photos of a group's `members` (`idOf`, a member or a function).
    template <typename Member, typename IdOf>
    QSet<QString> selectedOf(const QList<Member>& members, IdOf idOf) const
    {
        QSet<QString> selected;
        for (const Member& member : members)
            if (m_review.selectedIDs.contains(std::invoke(idOf, member)))
                selected.insert(std::invoke(idOf, member));
        return selected;
    }
    // A group's toggle: with nothing of it selected (`selectedInGroup` empty) selects `others`,
    // otherwise unselects what is selected of it.
    void toggleGroup(const QSet<QString>& selectedInGroup, const QStringList& others);

    ReviewState m_review;

private:
    void restore();
    void measureSelection();
    void measureTarget();
    // The shared scan of `task` when it is this review's; none for another task's news.
    const PhotoLibraryReviewScan* ownScan(PhotoLibraryScanTask task) const;
    void onBatchMerged(PhotoLibraryScanTask task);
    void onScanFinished(PhotoLibraryScanTask task);
    // Runs `work` on a worker thread and hands what it ended with to `apply` on the GUI thread,
    // while the model lives.
    template <typename Result, typename Apply>
    void runWork(std::function<Result()> work, Apply apply);

    quint64 m_restoreGeneration = 0;
    quint64 m_selectionGeneration = 0;
    quint64 m_targetGeneration = 0;
    QList<PhotoLibraryScanTask> m_scanTasks;
    int m_pendingWork = 0;
};
