/*
 * Walks a folder for big files, hands them over in batches, and removes chosen ones. scan() turns
 * each stat record into a FileSpaceItem carrying the identity that the removal calls later pass to
 * GuardedFileRemoval, so items must come from a scan. merge() folds a batch into the caller's
 * list. Both removal calls share one loop and differ in the action they plug in.
 */
#include "Features/Organization/DiskTools/LargeFileScanner.h"

#include "Features/Organization/DiskTools/DiskDuplicateRecords.h"

#include <QFile>

#include <algorithm>

namespace {

bool largerFirst(const FileSpaceItem& a, const FileSpaceItem& b)
{
    // Must stay a strict comparison: equal sizes compare false both ways, which the stable
    // algorithms in merge() rely on to keep ties in order.
    return a.size > b.size;
}

template <typename Remove>
LargeFileScanner::Removal removeLargeFiles(const QList<FileSpaceItem>& files, Remove remove)
{
    LargeFileScanner::Removal removal;
    // A file that cannot be removed is filed under its problem list and the loop goes on, so one
    // refusal never stops the rest.
    for (const FileSpaceItem& file : files) {
        const GuardedFileRemoval::Result result = remove(file);
        if (result.succeeded()) {
            ++removal.removedCount;
            removal.removedBytes += file.size;
            removal.removedUrls.append(file.url);
        } else if (result.outcome == GuardedFileRemoval::Outcome::trashRefused) {
            removal.trashRefused.append({file.url, file.fileName(), result.reason});
        } else {
            removal.failed.append({file.url, file.fileName(), result.reason});
        }
    }
    return removal;
}

} // namespace

int LargeFileScanner::scan(const QString& folder, const DiskFolderWalk::Options& options, const Batch& batch,
                           const CancellationToken& cancel)
{
    QList<FileSpaceItem> pending;
    int found = 0;
    const int error = DiskFolderWalk::walk(
        QFile::encodeName(folder), options, [&cancel] { return cancel.isCancelled(); },
        [&](const QByteArray& path, const QByteArray& name, const struct stat& info) {
            // A file of exactly 10,485,760 bytes is kept; one byte less is skipped.
            if (qint64(info.st_size) < kThreshold)
                return;
            FileSpaceItem item;
            item.url = diskDisplayPath(path);
            item.size = qint64(info.st_size);
            item.kind = LargeFileKinds::classify(QFile::decodeName(name));
            // A modification time of exactly zero is treated as no date.
            if (info.st_mtim.tv_sec != 0 || info.st_mtim.tv_nsec != 0)
                item.modificationDate =
                    QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000);
            item.identity = ScannedFileIdentity::fromStat(path, info);
            pending.append(item);
            ++found;
            // With 65 matches the callback gets 30, 30 and 5 files, with running totals 30, 60 and
            // 65.
            if (pending.size() == kBatchSize) {
                batch(pending, found);
                pending.clear();
            }
        });
    if (!pending.isEmpty())
        batch(pending, found);
    return error;
}

void LargeFileScanner::merge(QList<FileSpaceItem>& items, const QList<FileSpaceItem>& batch)
{
    // An index rather than an iterator, because append() may reallocate the list.
    const qsizetype middle = items.size();
    items.append(batch);
    // The list is sorted already: sorting the batch and merging it keeps ties in list order.
    std::stable_sort(items.begin() + middle, items.end(), largerFirst);
    // Items 50, 20 merged with a batch 20, 30 give 50, 30, 20, 20, the older 20 first.
    std::inplace_merge(items.begin(), items.begin() + middle, items.end(), largerFirst);
}

LargeFileScanner::Removal LargeFileScanner::moveToTrash(const QString& root, const QList<FileSpaceItem>& files,
                                                        const TrashMover& trash)
{
    const QByteArray nativeRoot = QFile::encodeName(root);
    return removeLargeFiles(files, [&](const FileSpaceItem& file) {
        return GuardedFileRemoval::moveToTrash(nativeRoot, file.identity, trash);
    });
}

LargeFileScanner::Removal LargeFileScanner::removePermanently(const QString& root, const QList<FileSpaceItem>& files)
{
    const QByteArray nativeRoot = QFile::encodeName(root);
    return removeLargeFiles(files, [&](const FileSpaceItem& file) {
        return GuardedFileRemoval::removePermanently(nativeRoot, file.identity);
    });
}
