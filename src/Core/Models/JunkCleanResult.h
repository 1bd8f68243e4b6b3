#pragma once

#include <QList>
#include <QString>

// Why an item was not removed. Every case is counted as a failure and listed for the screen.
enum class JunkRemovalOutcome {
    removed,
    missing,         // gone since the scan
    changedType,     // no longer the kind of entry the scan saw (a folder turned into a link…)
    outsideScanRoot, // not inside the folder it was found in
    refusedByGuard,  // outside the folders removal is allowed in
    failed,          // the system refused (permissions, busy, another file system)
};

// The outcome of one cleaning run: the bytes that really left their place (measured while
// removing, failed items' partial removals included), the part of them that only moved to the
// Trash, and why each failed item stayed.
struct JunkCleanResult {
    struct Failure {
        QString path;
        QString name;
        JunkRemovalOutcome outcome = JunkRemovalOutcome::failed;
        QString message; // the system's error text, when it gave one
    };

    // "<path> — <why it stayed>", in the chosen language.
    static QString failureLine(const Failure& failure);

    qint64 cleanedBytes = 0; // deleted or moved to the Trash
    qint64 trashedBytes = 0; // of those, moved to the Trash: still on the disk until it is emptied
    // What the disk really gained.
    qint64 freedBytes() const { return cleanedBytes - trashedBytes; }
    int successCount = 0;
    int failedCount = 0;
    QList<Failure> failures;
};
