#pragma once

#include <QByteArray>

#include <sys/stat.h>

// What a scan saw of one entry, so a later step can tell whether the name still holds that
// same entry: the same kind, device and inode, and for a regular file also the same size and
// modification time. Every tool that removes, moves or rewrites a listed entry carries this
// from its list to its action. An identity that was never recorded matches nothing.
struct ScannedFileIdentity {
    enum class Kind { unrecorded, file, folder, link, other };

    QByteArray nativePath; // the path's own bytes: names need not be valid UTF-8
    Kind kind = Kind::unrecorded;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;       // regular files only
    qint64 modifiedNs = 0; // regular files only

    // The entry `info` describes (lstat: a link is recorded as the link).
    static ScannedFileIdentity fromStat(const QByteArray& nativePath, const struct stat& info);
    static Kind kindOf(const struct stat& info);

    bool isRecorded() const { return kind != Kind::unrecorded; }
    // Whether `info` (lstat or fstat) is the entry that was recorded, a file with the same
    // contents' size and time.
    bool matches(const struct stat& info) const;
    // Whether `info` is the same entry (kind, device, inode) whatever was written into it since:
    // for things whose contents are expected to change while they stay what was listed (a
    // cache or log the junk cleaner listed).
    bool isSameEntry(const struct stat& info) const;

    friend bool operator==(const ScannedFileIdentity&, const ScannedFileIdentity&) = default;
};
