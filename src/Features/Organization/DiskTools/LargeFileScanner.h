#pragma once

#include "Core/Services/CancellationToken.h"
#include "Features/Organization/DiskTools/DiskFolderWalk.h"
#include "Features/Organization/DiskTools/LargeFileRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TrashMover;

// The large-file finder's engine: the walk that lists regular files of 10 MiB and more (sizes
// are read from lstat, never from the contents, so a sparse giant costs nothing), the merge
// that keeps the list largest first, and the removal of chosen files. Any thread.
class LargeFileScanner {
public:
    static constexpr qint64 kThreshold = 10 * 1024 * 1024;
    static constexpr int kBatchSize = 30;

    // A batch of found files and how many this scan has found so far.
    using Batch = std::function<void(const QList<FileSpaceItem>& batch, int found)>;

    // Hands over every 30 files and a last partial batch at the end, also when cancelled.
    // Returns 0, or the errno value when the folder cannot be opened as a real folder.
    static int scan(const QString& folder, const DiskFolderWalk::Options& options, const Batch& batch,
                    const CancellationToken& cancel = {});

    // Appends `batch` to `items` and keeps them largest first; equal sizes keep their order.
    static void merge(QList<FileSpaceItem>& items, const QList<FileSpaceItem>& batch);

    struct Problem {
        QString url;
        QString name;
        QString reason;
    };
    struct Removal {
        int removedCount = 0;
        qint64 removedBytes = 0;
        QStringList removedUrls;
        QList<Problem> trashRefused; // still in place: the Trash could not take them
        QList<Problem> failed;       // still in place: changed since the scan, or refused
    };

    // Moves each file to the Trash of its volume after checking it again.
    static Removal moveToTrash(const QString& root, const QList<FileSpaceItem>& files, const TrashMover& trash);
    // Unlinks each file (never a folder) after checking it again.
    static Removal removePermanently(const QString& root, const QList<FileSpaceItem>& files);
};
