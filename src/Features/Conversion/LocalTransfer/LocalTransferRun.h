#pragma once

#include "Core/Services/DirectoryHandle.h"
#include "Features/Conversion/LocalTransfer/LocalTransferLimits.h"
#include "Features/Conversion/LocalTransfer/LocalTransferRequestReader.h"

#include <QMutex>

// What one run of the server (from listen to close) shares among its connections, whichever
// thread serves them: the share box opened once, the access rules, the limits and the upload
// quota. Connections hold it as long as they live, so a restart never pulls it from under one.
class LocalTransferRun {
public:
    LocalTransferRun(DirectoryHandle shareBox, LocalTransferRequestReader::Access access, LocalTransferLimits limits)
        : m_shareBox(std::move(shareBox)), m_access(std::move(access)), m_limits(limits)
    {
    }

    const DirectoryHandle& shareBox() const { return m_shareBox; }
    const LocalTransferRequestReader::Access& access() const { return m_access; }
    const LocalTransferLimits& limits() const { return m_limits; }

    // Holds `bytes` of this run's quota and of the disk's free space for one upload; false
    // when the upload is too large for one of them.
    bool reserveUpload(qint64 bytes);
    // Gives a reservation back; a stored upload keeps its share of the quota.
    void releaseUpload(qint64 bytes, bool stored);

private:
    const DirectoryHandle m_shareBox;
    const LocalTransferRequestReader::Access m_access;
    const LocalTransferLimits m_limits;
    QMutex m_mutex;
    qint64 m_quotaUsed = 0;
    qint64 m_inFlight = 0;
};
