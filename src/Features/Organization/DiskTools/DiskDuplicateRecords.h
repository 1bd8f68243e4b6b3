#pragma once

#include "Core/Services/GuardedFileRemoval.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One file the duplicate scan found.
struct DiskFileItem {
    QString id;   // the file's path; unique also for names that are not valid UTF-8
    QString path; // the path as shown
    QString name;
    qint64 size = 0;
    QDateTime modificationDate;
    // Names the file had when scanned. With more than one, trashing this name frees nothing:
    // another link (outside the group: a scan counts each file once) keeps the contents.
    qint64 linkCount = 1;
    // What the scan saw, to check the file again before anything happens to it.
    ScannedFileIdentity identity;

    static DiskFileItem fromScan(const QByteArray& nativePath, const QByteArray& nativeName, const struct stat& info);

    // The five visible fields; the identity says the same in other words.
    friend bool operator==(const DiskFileItem& a, const DiskFileItem& b)
    {
        return a.id == b.id && a.path == b.path && a.name == b.name && a.size == b.size
               && a.modificationDate == b.modificationDate;
    }
};

// A set of files with equal contents, oldest first.
struct DuplicateGroup {
    QString hash; // SHA-256, 64 lower-case hex digits; also the group's id
    qint64 fileSize = 0;
    QList<DiskFileItem> files;

    const QString& id() const { return hash; }
    int duplicateCount() const { return files.isEmpty() ? 0 : int(files.size()) - 1; }
    qint64 wastedBytes() const { return fileSize * duplicateCount(); }
};

// What a duplicate scan found, and the folders below the root it could not read (as shown).
struct DuplicateScan {
    QList<DuplicateGroup> groups;
    QStringList unreadableFolders;
};

// A path's text for display and as an id: the decoded name when it decodes cleanly, else the
// raw bytes percent-encoded, so two undecodable names never share one id.
QString diskDisplayPath(const QByteArray& nativePath);
