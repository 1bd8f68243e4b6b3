/*
 * Tracks the current run of each scan task by a token that begin hands out, isCurrent and commit
 * check, and finish or cancel clears to 0. One mutex guards the slots and the counter.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanRegistry.h"

PhotoLibraryScanRegistry& PhotoLibraryScanRegistry::shared()
{
    static PhotoLibraryScanRegistry registry;
    return registry;
}

quint64 PhotoLibraryScanRegistry::begin(PhotoLibraryScanTask task)
{
    std::lock_guard lock(m_mutex);
    // The counter is shared by all tasks: if two runs of one task get 7 and then 8, the slot holds
    // 8 and 7 is stale.
    const quint64 token = m_nextToken++;
    m_current.at(std::size_t(task)) = token;
    return token;
}

bool PhotoLibraryScanRegistry::isCurrent(PhotoLibraryScanTask task, quint64 token) const
{
    std::lock_guard lock(m_mutex);
    return token != 0 && m_current.at(std::size_t(task)) == token;
}

bool PhotoLibraryScanRegistry::isRunning(PhotoLibraryScanTask task) const
{
    std::lock_guard lock(m_mutex);
    return m_current.at(std::size_t(task)) != 0;
}

bool PhotoLibraryScanRegistry::commit(PhotoLibraryScanTask task, quint64 token, const std::function<void()>& write)
{
    std::lock_guard lock(m_mutex);
    if (token == 0 || m_current.at(std::size_t(task)) != token)
        return false;
    // The mutex is not recursive, so write must not call back into this registry.
    write();
    return true;
}

void PhotoLibraryScanRegistry::finish(PhotoLibraryScanTask task, quint64 token)
{
    std::lock_guard lock(m_mutex);
    if (m_current.at(std::size_t(task)) == token)
        m_current.at(std::size_t(task)) = 0;
}

void PhotoLibraryScanRegistry::cancel(PhotoLibraryScanTask task)
{
    std::lock_guard lock(m_mutex);
    m_current.at(std::size_t(task)) = 0;
}
