#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

// Pieces of work that must run one at a time and in the order they were asked for, each on
// whichever worker thread takes it (an engine that is not safe to share, a switch that must not
// meet a scan half done). The order is fixed by a ticket taken on the asking thread.
class WorkLane {
public:
    // `work` (of any arguments) wrapped to wait for its turn on the worker and to let the next
    // piece go when it ends, also when it throws. Take it on the asking thread, in order.
    template <typename Work>
    static auto ordered(const std::shared_ptr<WorkLane>& lane, Work work)
    {
        const quint64 ticket = lane->take();
        return [lane, ticket, work = std::move(work)](auto&&... arguments) mutable {
            const Turn turn(*lane, ticket);
            return work(std::forward<decltype(arguments)>(arguments)...);
        };
    }

    // Waits until every piece asked for so far has ended.
    void waitUntilIdle();

private:
    class Turn {
    public:
        Turn(WorkLane& lane, quint64 ticket);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        WorkLane& m_lane;
    };

    quint64 take();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    quint64 m_issued = 0;
    quint64 m_serving = 0;
};
