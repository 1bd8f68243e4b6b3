/*
 * Books quota and disk space for uploads that run at the same time. Each successful
 * reserveUpload() needs one releaseUpload() with the same byte count.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferRun.h"

#include <QMutexLocker>

#include <sys/statvfs.h>

bool LocalTransferRun::reserveUpload(qint64 bytes)
{
    const QMutexLocker lock(&m_mutex);
    // Subtracting from the quota keeps a huge `bytes` from overflowing a sum.
    if (bytes > m_limits.maxFileBytes || bytes > m_limits.quotaBytesPerRun - m_quotaUsed - m_inFlight)
        return false;
    struct statvfs disk {};
    if (::fstatvfs(m_shareBox.descriptor(), &disk) != 0)
        return false;
    const long double free = static_cast<long double>(disk.f_bavail) * disk.f_frsize;
    if (static_cast<long double>(bytes) + m_inFlight + m_limits.freeSpaceReserveBytes > free)
        return false;
    m_inFlight += bytes;
    return true;
}

void LocalTransferRun::releaseUpload(qint64 bytes, bool stored)
{
    const QMutexLocker lock(&m_mutex);
    // Leaves m_inFlight either way; only stored bytes move to m_quotaUsed.
    m_inFlight -= bytes;
    if (stored)
        m_quotaUsed += bytes;
}
