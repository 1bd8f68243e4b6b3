#pragma once

#include <QString>
#include <QStringList>

// The process-wide list of folders inside which scanned files may be removed. Removal refuses
// everything while the list is empty; the program sets it to the real home at start (and
// adds a folder the user picks), the test main to its temporary home. Any thread.
class RemovalGuard {
public:
    static void setAllowedRoots(const QStringList& roots);
    static void addAllowedRoot(const QString& root);
    static QStringList allowedRoots();
    // Whether `path` (resolved through links) lies inside an allowed root. A root itself is
    // never removable.
    static bool allows(const QString& path);
    // Whether entries inside `folder` may be removed: the folder is an allowed root or lies
    // inside one.
    static bool allowsInside(const QString& folder);
    // Component-wise containment: "/home/al/x" is not inside "/home/alice".
    static bool isSameOrInside(const QString& path, const QString& root);
    static bool isStrictlyInside(const QString& path, const QString& root);
};
