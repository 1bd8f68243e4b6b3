/*
 * Turns a stat result into a comparable identity and later checks a fresh stat against it.
 * `matches` builds on `isSameEntry` and adds size and time for regular files.
 */
#include "Core/Models/ScannedFileIdentity.h"

namespace {
qint64 modificationNs(const struct stat& info)
{
    // The seconds are widened to 64 bits before multiplying; 2 s and 5 ns become 2000000005.
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}
} // namespace

ScannedFileIdentity::Kind ScannedFileIdentity::kindOf(const struct stat& info)
{
    if (S_ISREG(info.st_mode))
        return Kind::file;
    if (S_ISDIR(info.st_mode))
        return Kind::folder;
    if (S_ISLNK(info.st_mode))
        return Kind::link;
    return Kind::other;
}

ScannedFileIdentity ScannedFileIdentity::fromStat(const QByteArray& nativePath, const struct stat& info)
{
    ScannedFileIdentity identity;
    identity.nativePath = nativePath;
    identity.kind = kindOf(info);
    identity.device = quint64(info.st_dev);
    identity.inode = quint64(info.st_ino);
    // Other kinds keep 0 in both fields, so comparing two identities with == is not upset by a
    // folder's changing time.
    if (identity.kind == Kind::file) {
        identity.size = qint64(info.st_size);
        identity.modifiedNs = modificationNs(info);
    }
    return identity;
}

bool ScannedFileIdentity::isSameEntry(const struct stat& info) const
{
    // An inode number is unique only within its device, so both must agree.
    return isRecorded() && kindOf(info) == kind && quint64(info.st_dev) == device && quint64(info.st_ino) == inode;
}

bool ScannedFileIdentity::matches(const struct stat& info) const
{
    if (!isSameEntry(info))
        return false;
    // A folder's own time changes with every file made in it; its inode is what stays.
    return kind != Kind::file || (qint64(info.st_size) == size && modificationNs(info) == modifiedNs);
}
