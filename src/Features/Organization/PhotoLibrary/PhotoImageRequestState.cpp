/*
 * Passes one image result between threads: wait() blocks until finish() or cancel() has settled
 * the request. The first to settle it wins, and later results are dropped.
 */
#include "Features/Organization/PhotoLibrary/PhotoImageRequestState.h"

bool PhotoImageRequestState::setRequestID(PhotoImageRequestID requestID)
{
    std::lock_guard lock(m_mutex);
    m_requestID = requestID;
    // True tells the caller that cancel() ran before this ID was stored and so could not return
    // it.
    return m_isCancelled;
}

PhotoImageRequestID PhotoImageRequestState::cancel()
{
    PhotoImageRequestID issued = 0;
    {
        std::lock_guard lock(m_mutex);
        m_isCancelled = true;
        issued = m_requestID;
    }
    // finish() locks m_mutex itself, so the lock above must be released first.
    finish(std::nullopt);
    return issued;
}

bool PhotoImageRequestState::finish(std::optional<QImage> image)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_isFinished)
            return false;
        m_isFinished = true;
        m_image = std::move(image);
    }
    m_finished.notify_all();
    return true;
}

std::optional<QImage> PhotoImageRequestState::wait()
{
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [this] { return m_isFinished; });
    return m_image;
}

bool PhotoImageRequestState::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_isFinished;
}
