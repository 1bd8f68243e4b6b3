/*
 * Tickets count up from 0: take() hands out m_issued, and a Turn blocks until m_serving reaches
 * its ticket, then advances it on destruction.
 */
#include "Core/Services/WorkLane.h"

quint64 WorkLane::take()
{
    std::lock_guard lock(m_mutex);
    return m_issued++;
}

void WorkLane::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_serving == m_issued; });
}

WorkLane::Turn::Turn(WorkLane& lane, quint64 ticket) : m_lane(lane)
{
    std::unique_lock lock(m_lane.m_mutex);
    m_lane.m_changed.wait(lock, [&] { return m_lane.m_serving == ticket; });
}

WorkLane::Turn::~Turn()
{
    std::lock_guard lock(m_lane.m_mutex);
    ++m_lane.m_serving;
    // Waiters wait for different tickets, so waking just one could miss the next in line.
    m_lane.m_changed.notify_all();
}
