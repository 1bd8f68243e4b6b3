/*
 * Allows at most one final delivery through: testing and setting the flag under the same lock
 * means two threads with final answers cannot both get true.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryThumbnailRequestGate.h"

bool PhotoLibraryThumbnailRequestGate::shouldResume(const PhotoImageResult& result)
{
    return shouldResume(result.isDegraded);
}

bool PhotoLibraryThumbnailRequestGate::shouldResume(bool isDegraded)
{
    if (isDegraded)
        return false;
    std::lock_guard lock(m_mutex);
    if (m_hasResumed)
        return false;
    m_hasResumed = true;
    return true;
}

bool PhotoLibraryThumbnailRequestGate::hasResumed() const
{
    std::lock_guard lock(m_mutex);
    return m_hasResumed;
}
