/*
 * Stands in for the background work of the two disk tool screen models, so that a test decides
 * when a scan or removal reports and ends. The closures from jobs() record what the model passed
 * in, start a fresh promise and return work that blocks on it. The test then calls the recorded
 * callbacks and finishes the promise. The closures hold the struct by address, so it has to stay
 * in place and outlive the model built from them.
 */
#pragma once

#include "Features/Organization/DiskTools/DiskDuplicateFinderScreenModel.h"
#include "Features/Organization/DiskTools/LargeFileDiscoveryScreenModel.h"

#include <QDate>
#include <QFileInfo>
#include <QPromise>
#include <QTime>

#include <initializer_list>
#include <memory>

// Records and hand-driven jobs for the disk tool screens' model and view tests.

// The work of a hand-driven job: waits on its worker until the test finishes the promise. A
// promise dropped unfinished (the test ended) ends the work as interrupted.
template <typename T>
DiskToolSupport::Job<T> awaiting(const std::shared_ptr<QPromise<T>>& promise)
{
    // The closure takes the future and not the shared promise: holding the promise would keep it
    // alive, and dropping it could no longer wake the worker.
    return [future = promise->future()]() mutable {
        future.waitForFinished();
        // A dropped promise is cancelled and finished without a result, so result() would have
        // nothing to return here.
        if (future.resultCount() < 1)
            throw OperationCancelled();
        return future.result();
    };
}

inline DiskFileItem duplicateFile(const QString& path, int day, qint64 size = 100)
{
    DiskFileItem file;
    file.id = path;
    file.path = path;
    file.name = QFileInfo(path).fileName();
    file.size = size;
    file.modificationDate = QDateTime(QDate(2024, 1, day), QTime(12, 0));
    return file;
}

inline DuplicateGroup duplicateGroup(const QString& hash, const QList<DiskFileItem>& files)
{
    DuplicateGroup group;
    group.hash = hash;
    // The group's size is taken from its first file, so callers pass files of equal size; an empty
    // list gives 0.
    group.fileSize = files.isEmpty() ? 0 : files.first().size;
    group.files = files;
    return group;
}

// Duplicate jobs the test finishes by hand.
struct ManualDuplicateJobs {
    // One entry per scan the model began, in the same order as progress and cancels, so an index
    // means the same scan in all three.
    QList<std::shared_ptr<QPromise<DuplicateScan>>> scans;
    QList<DiskDuplicateFinderService::Progress> progress;
    QList<CancellationToken> cancels;
    std::shared_ptr<QPromise<DiskDuplicateFinderService::TrashReport>> trash;
    QSet<QString> trashedSelection;

    DiskDuplicateJobs jobs()
    {
        DiskDuplicateJobs j;
        j.scan = [this](const QString&, DiskDuplicateFinderService::Progress report, CancellationToken cancel) {
            progress << report;
            cancels << cancel;
            scans << std::make_shared<QPromise<DuplicateScan>>();
            scans.last()->start();
            return awaiting(scans.last());
        };
        j.trash = [this](const QString&, const QList<DuplicateGroup>&, const QSet<QString>& selected) {
            trashedSelection = selected;
            trash = std::make_shared<QPromise<DiskDuplicateFinderService::TrashReport>>();
            trash->start();
            return awaiting(trash);
        };
        return j;
    }

    void finishScan(int index, const QList<DuplicateGroup>& groups, const QStringList& unreadable = {})
    {
        // The result goes in before finish(), because the waiting work wakes on finish and treats
        // a missing result as a cancellation.
        scans.at(index)->addResult(DuplicateScan{groups, unreadable});
        scans.at(index)->finish();
    }
};

// Days 1, 5, 5 in the group's order A, B, C.
inline QList<DuplicateGroup> tiedGroups()
{
    // B and C share the latest day, so keeping the newest is a tie, while A alone is the oldest.
    return {duplicateGroup(QStringLiteral("h1"),
                           {duplicateFile(QStringLiteral("/r/A"), 1), duplicateFile(QStringLiteral("/r/B"), 5),
                            duplicateFile(QStringLiteral("/r/C"), 5)})};
}

inline QSet<QString> duplicateIds(std::initializer_list<const char*> paths)
{
    QSet<QString> set;
    for (const char* path : paths)
        set.insert(QString::fromUtf8(path));
    return set;
}

inline FileSpaceItem largeItem(const QString& url, qint64 size, FileKind kind = FileKind::other)
{
    FileSpaceItem item;
    item.url = url;
    item.size = size;
    item.kind = kind;
    return item;
}

// Large-file jobs the test drives by hand.
struct ManualLargeJobs {
    QList<LargeFileScanner::Batch> batches;
    QList<std::shared_ptr<QPromise<int>>> scans;
    std::shared_ptr<QPromise<LargeFileScanner::Removal>> trash;
    std::shared_ptr<QPromise<LargeFileScanner::Removal>> removal;
    QList<FileSpaceItem> removalFiles;

    LargeFileJobs jobs()
    {
        LargeFileJobs j;
        j.scan = [this](const QString&, LargeFileScanner::Batch batch, CancellationToken) {
            batches << batch;
            scans << std::make_shared<QPromise<int>>();
            scans.last()->start();
            return awaiting(scans.last());
        };
        j.trash = [this](const QString&, const QList<FileSpaceItem>&) {
            trash = std::make_shared<QPromise<LargeFileScanner::Removal>>();
            trash->start();
            return awaiting(trash);
        };
        j.removeForGood = [this](const QString&, const QList<FileSpaceItem>& files) {
            removalFiles = files;
            removal = std::make_shared<QPromise<LargeFileScanner::Removal>>();
            removal->start();
            return awaiting(removal);
        };
        return j;
    }
    void finishScan(int index)
    {
        // The files travel through the batches; the 0 is there because awaiting() would throw
        // OperationCancelled for a promise finished without a result.
        scans.at(index)->addResult(0);
        scans.at(index)->finish();
    }
};

// Serves both the trash and the removal promise; the job must have been called first, as the
// pointer is null until then.
inline void finishRemoval(const std::shared_ptr<QPromise<LargeFileScanner::Removal>>& promise,
                          const LargeFileScanner::Removal& removal)
{
    promise->addResult(removal);
    promise->finish();
}
