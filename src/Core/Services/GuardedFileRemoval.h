#pragma once

#include "Core/Models/ScannedFileIdentity.h"
#include "Core/Services/FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

class TrashMover;

// Removes single files found by a scan below a root, each checked again at the moment it goes:
// the path is reached from the root one real folder at a time (a folder swapped for a link is
// refused), the folder it lies in must be allowed by RemovalGuard, and the entry must still
// be the file the scan saw. Nothing is ever followed through a link, copied or removed
// recursively. Any thread.
class GuardedFileRemoval {
public:
    enum class Outcome {
        moved,          // into the Trash
        removed,        // unlinked for good
        missing,        // gone already
        changed,        // no longer the scanned file (kind, inode, size or time differ; a link)
        refusedByGuard, // outside every folder removal is allowed in
        trashRefused,   // the Trash could not take it; it is still in place
        failed,         // the file system refused
    };
    struct Result {
        Outcome outcome = Outcome::failed;
        int error = 0;
        QString reason; // ready to show; empty when it went
        // The file's size when its last link went, else 0: another hard link keeps the contents.
        qint64 freedBytes = 0;
        bool succeeded() const { return outcome == Outcome::moved || outcome == Outcome::removed; }
    };

    // The folder holding `path`, opened from `root` without following any link below it, with
    // the last component's name. `path` must lie strictly inside `root` (component-wise). With
    // `expectedRoot`, the folder `root` opens must be the one the scan listed (a folder swapped
    // for a link to another, or for another folder, is "changed"; an unrecorded one too).
    struct Parent {
        FileDescriptor fd;
        QByteArray name;
        QString realPath;
        QByteArray nativeRealPath; // the same as the system's bytes
        Result failure;            // when fd is not open
    };
    static Parent openParent(const QByteArray& root, const QByteArray& path,
                             const ScannedFileIdentity* expectedRoot = nullptr);

    // Moves the scanned file into the Trash of its volume.
    static Result moveToTrash(const QByteArray& root, const ScannedFileIdentity& expected, const TrashMover& trash,
                              const ScannedFileIdentity* expectedRoot = nullptr);
    // Unlinks the scanned file (only a regular file, never a folder).
    static Result removePermanently(const QByteArray& root, const ScannedFileIdentity& expected,
                                    const ScannedFileIdentity* expectedRoot = nullptr);
    // Whether the path still holds the scanned file (lstat: a link in its place does not).
    static bool stillMatches(const ScannedFileIdentity& expected);

    // The path the open descriptor names, links resolved.
    static QString pathOf(int fd);
    // The same as the system's bytes.
    static QByteArray nativePathOf(int fd);
};
