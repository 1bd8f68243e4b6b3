#pragma once

#include "Core/Services/CancellationToken.h"
#include "Features/Organization/DiskTools/DiskDuplicateRecords.h"
#include "Features/Organization/DiskTools/DiskFolderWalk.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class TrashMover;

// Finds files of equal contents below a folder and moves chosen copies to the Trash. Files are
// bucketed by exact size; paths of one (device, inode) count once; same-size files are first
// compared by an XXH3 digest (of their first and last 4 KiB over 16 KiB, else of the whole
// file), and only the survivors are read whole: the first of each set digested with SHA-256 and
// the others compared with it byte for byte, several sets at once on a small pool of threads. Files are opened without
// following links or blocking and checked to still be what the walk saw. Stateless; every call runs on the caller's
// thread (digests aside), and progress is reported from it, in order.
class DiskDuplicateFinderService {
public:
    struct Options {
        qint64 minFileSize = 1024;
        bool prefilter = true;
        DiskFolderWalk::Options walk;
    };
    // (fraction, status text), in order, on the scanning thread.
    using Progress = std::function<void(double fraction, const QString& status)>;

    // The groups, largest wasted bytes first, and the folders below the root that could not be
    // read (passed over; the scan goes on). Throws ProcessingError::unreadableFile, with the
    // reason, when the folder itself cannot be opened (or is a link: callers resolve a picked
    // folder first), OperationCancelled when `cancel` is set.
    static DuplicateScan scanFolder(const QString& folder, const Options& options, const Progress& progress,
                                    const CancellationToken& cancel = {});

    // SHA-256 of the file as lower-case hex, or empty when it cannot be opened, is no longer
    // the scanned file, or changes while it is read (or `cancel` is set meanwhile).
    static QString computeFileHash(const ScannedFileIdentity& file);
    static QString computeFileHash(const ScannedFileIdentity& file, const CancellationToken& cancel);
    // The SHA-256 of each of files of one size, as lower-case hex; empty for a file that cannot
    // be read as scanned. Files equal byte for byte to one digested are compared, not digested
    // again, so a set of copies costs one digest. Empty when cancelled.
    static QStringList digestEqualFiles(const QList<ScannedFileIdentity>& files, const CancellationToken& cancel);

    struct TrashReport {
        struct Problem {
            QString id;
            QString name;
            QString reason;
        };
        int movedCount = 0;
        qint64 movedBytes = 0; // only files whose last link went: the space really freed
        QStringList movedIds;
        QList<Problem> skipped; // left in place on purpose: changed, or no copy would remain
        QList<Problem> failed;  // the file system or the Trash refused
    };

    // Moves the selected files of `groups` (by id) to the Trash, each checked again first. A
    // group whose every file is selected, or none of whose unselected copies still is the file
    // the scan saw, keeps all its files. `root` is the scanned folder.
    static TrashReport trashSelected(const QString& root, const QList<DuplicateGroup>& groups,
                                     const QSet<QString>& selectedIds, const TrashMover& trash);
};
