#pragma once

#include "Core/Services/CancellationToken.h"
#include "Features/Organization/DiskTools/DiskDuplicateFinderService.h"
#include "Features/Organization/DiskTools/DiskScanScreenModel.h"
#include "Features/Organization/DiskTools/DiskToolSupport.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The two long jobs of the duplicate finder, as functions so tests can hand in jobs that fail,
// wait or trash into a fixture. Each is asked for on the GUI thread; its work runs on a worker.
struct DiskDuplicateJobs {
    std::function<DiskToolSupport::Job<DuplicateScan>(
        const QString& folder, DiskDuplicateFinderService::Progress progress, CancellationToken cancel)>
        scan;
    std::function<DiskToolSupport::Job<DiskDuplicateFinderService::TrashReport>(
        const QString& root, const QList<DuplicateGroup>& groups, const QSet<QString>& selectedIds)>
        trash;

    // Scans with the screen's options (1 KiB and more, one file system) and trashes into the
    // user's Trash.
    static DiskDuplicateJobs standard();
};

// The duplicate finder screen without its widgets. Every change happens on the GUI thread and
// ends with stateChanged(). A newer scan cancels the older one, whose late reports and result
// are dropped; a scan still running when the model goes is cancelled, a trash run finishes.
class DiskDuplicateFinderScreenModel : public DiskScanScreenModel<DiskDuplicateFinderScreenModel> {
    Q_OBJECT
public:
    struct State {
        std::optional<QString> targetFolder;
        bool isScanning = false;
        double scanProgress = 0;
        QString scanStatus;
        QList<DuplicateGroup> duplicateGroups;
        // Folders below the scanned one that could not be read, as shown; the scan went on.
        QStringList unreadableFolders;
        // Grows with every new list of groups, so a view knows when to rebuild it.
        int resultGeneration = 0;
        QSet<QString> selectedFileIDs;
        bool isTrashing = false;
        std::optional<QString> feedbackMessage;
        std::optional<QString> errorMessage;
    };

    explicit DiskDuplicateFinderScreenModel(QObject* parent = nullptr);
    explicit DiskDuplicateFinderScreenModel(DiskDuplicateJobs jobs, QObject* parent = nullptr);

    const State& state() const { return m_state; }

    // A folder from a quick button, the picker or a drop: resolved once to the real folder (a
    // picked link to a folder is fine; the walk below it follows none), it becomes an allowed
    // root for removal, clears the result and both messages, and is scanned.
    void selectFolder(const QString& folder);
    // A drop: only an existing folder starts a scan; anything else is ignored.
    bool dropFolder(const QString& path);
    void handlePickerError(const QString& message);

    // The strategies select every copy but the one kept in each group, except copies with
    // other hard links: trashing those frees nothing.
    void selectKeepOldest();
    void selectKeepNewest();
    void selectKeepShortestPath();
    void clearSelection();
    // Flips one file; selecting the last unselected copy of its group is refused with a hint.
    void toggleSelection(const QString& fileId, const QString& groupId);

    qint64 totalWastedBytes() const;
    int totalDuplicateCount() const;
    // What trashing the selection frees: the sizes of selected files without other hard links.
    qint64 selectedBytes() const;
    // "1 folder could not be read…", or empty when every folder was read.
    QString unreadableNotice() const;
    // The group's oldest and newest file ids (first of equal dates); empty without files.
    static QString oldestId(const DuplicateGroup& group);
    static QString newestId(const DuplicateGroup& group);

    // The confirmation's destructive action: the selection goes to the Trash.
    void trashSelectedFiles();

private:
    void startScan(const QString& folder);
    void applyProgress(int generation);
    void finishScan(int generation, const DuplicateScan& scan);
    void failScan(int generation, const QString& message);
    void finishTrash(int generation, const DiskDuplicateFinderService::TrashReport& report);
    void selectKeeping(const std::function<bool(const DiskFileItem&, const DiskFileItem&)>& keepFirst);

    DiskDuplicateJobs m_jobs;
    State m_state;
    std::shared_ptr<DiskToolSupport::ProgressSlot> m_progress;
};
