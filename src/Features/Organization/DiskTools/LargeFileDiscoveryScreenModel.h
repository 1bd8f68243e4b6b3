#pragma once

#include "Core/Services/CancellationToken.h"
#include "Features/Organization/DiskTools/DiskScanScreenModel.h"
#include "Features/Organization/DiskTools/DiskToolSupport.h"
#include "Features/Organization/DiskTools/LargeFileScanner.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The long jobs of the large-file finder, as functions so tests can hand in their own. Each is
// asked for on the GUI thread; its work runs on a worker.
struct LargeFileJobs {
    using Removal = std::function<DiskToolSupport::Job<LargeFileScanner::Removal>(const QString& root,
                                                                                  const QList<FileSpaceItem>& files)>;
    // The walk; `batch` is called on the worker, in order. The work gives the errno of a folder
    // that could not be opened, else 0.
    std::function<DiskToolSupport::Job<int>(const QString& folder, LargeFileScanner::Batch batch,
                                            CancellationToken cancel)>
        scan;
    Removal trash;
    Removal removeForGood;

    static LargeFileJobs standard();
};

// The large-file finder screen without its widgets: the folder, the list (largest first), the
// three filters, the selection, the scan with its found count, and deletion with its banner,
// second confirmation and message. Every change happens on the GUI thread and ends with
// stateChanged(). A newer scan cancels the older one and its late batches are dropped; Stop
// keeps what the scan found, its last batch included.
class LargeFileDiscoveryScreenModel : public DiskScanScreenModel<LargeFileDiscoveryScreenModel> {
    Q_OBJECT
public:
    struct State {
        std::optional<QString> rootURL;
        QList<FileSpaceItem> items;
        bool isScanning = false;
        int scanProgress = 0;
        FileKind selectedKind = FileKind::all;
        FileSizeTier selectedSizeTier = FileSizeTier::all;
        FileAgeFilter selectedAgeFilter = FileAgeFilter::all;
        QSet<QString> selectedIDs;
        bool isDeleting = false;
        // Files the Trash would not take, waiting for the question whether to delete them for good.
        QList<FileSpaceItem> pendingPermanent;
        bool showDeleteSuccessBanner = false;
        int lastDeletedCount = 0;
        std::optional<QString> scanError;
    };

    explicit LargeFileDiscoveryScreenModel(QObject* parent = nullptr);
    explicit LargeFileDiscoveryScreenModel(LargeFileJobs jobs, QObject* parent = nullptr);

    const State& state() const { return m_state; }

    // A picked folder: clears the list, selection, count and message, and scans it.
    void chooseFolder(const QString& folder);
    // A quick target below the home folder: scanned when it exists; false when the picker
    // should open instead.
    bool chooseQuickTarget(const QString& folder);
    void handlePickerError(const QString& message);
    void stopScan();

    void setKind(FileKind kind);
    void setSizeTier(FileSizeTier tier);
    void setAgeFilter(FileAgeFilter filter);
    void toggleSelection(const QString& url);
    void selectDisplayed();
    void deselectAll();
    void dismissBanner();

    QList<FileSpaceItem> displayed(const QDateTime& now = QDateTime::currentDateTime()) const;
    // The kinds that have a chip: `all`, and every kind some item has.
    QList<FileKind> presentKinds() const;
    qint64 totalBytes() const;
    qint64 selectedBytes() const;

    // The confirmation's destructive action: the selection goes to the Trash; files the Trash
    // refuses wait in `pendingPermanent` for a second answer.
    void deleteSelected();
    void confirmPermanentDeletion();
    void declinePermanentDeletion();

private:
    void startScan(const QString& folder);
    void applyBatch(int generation, const QList<FileSpaceItem>& batch, int found);
    void finishScan(int generation, int error);
    // Runs a trash or delete of files; a failure stops the deleting state with its message.
    void runRemoval(DiskToolSupport::Job<LargeFileScanner::Removal> job);
    void applyRemoval(const LargeFileScanner::Removal& removal, const QStringList& alreadyFailed);

    LargeFileJobs m_jobs;
    State m_state;
    // What the deletion under way has done so far, over its Trash and permanent steps.
    int m_runDeleted = 0;
    // Each file that stayed, with the reason the removal gave.
    QStringList m_runFailed;
    // Why the Trash refused the files now offered for permanent deletion, by url.
    QHash<QString, QString> m_trashRefusals;
};
