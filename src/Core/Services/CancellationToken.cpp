#include "Core/Services/CancellationToken.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

struct CancellationToken::Registration::State {
    std::mutex mutex;
    std::condition_variable idle;
    std::atomic_bool cancelled{false};
    std::map<quint64, std::function<void()>> handlers;
    quint64 nextId = 1;
    // The handler being run by cancel(), so that unregistering waits for it to end.
    quint64 runningId = 0;
    std::thread::id runningThread;
};

CancellationToken::CancellationToken() : m_state(std::make_shared<Registration::State>()) {}

void CancellationToken::cancel() const
{
    std::unique_lock lock(m_state->mutex);
    if (m_state->cancelled.exchange(true))
        return;
    // Handlers run outside the lock (they may cancel image requests, which call back), one
    // at a time; each is taken out before it runs so it runs once.
    while (!m_state->handlers.empty()) {
        auto node = m_state->handlers.extract(m_state->handlers.begin());
        m_state->runningId = node.key();
        m_state->runningThread = std::this_thread::get_id();
        lock.unlock();
        node.mapped()();
        lock.lock();
        m_state->runningId = 0;
        m_state->idle.notify_all();
    }
}

bool CancellationToken::isCancelled() const
{
    return m_state->cancelled.load();
}

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled())
        throw OperationCancelled();
}

CancellationToken::Registration CancellationToken::onCancel(std::function<void()> handler) const
{
    Registration registration;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->cancelled.load()) {
            registration.m_state = m_state;
            registration.m_id = m_state->nextId++;
            m_state->handlers.emplace(registration.m_id, std::move(handler));
            return registration;
        }
    }
    handler();
    return registration;
}

CancellationToken::Registration::Registration(Registration&& other) noexcept
    : m_state(std::move(other.m_state)), m_id(std::exchange(other.m_id, 0))
{
}

CancellationToken::Registration& CancellationToken::Registration::operator=(Registration&& other) noexcept
{
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

CancellationToken::Registration::~Registration()
{
    reset();
}

void CancellationToken::Registration::reset()
{
    if (!m_state)
        return;
    std::unique_lock lock(m_state->mutex);
    m_state->handlers.erase(m_id);
    // A handler running on another thread may still touch what the registrant owns.
    if (m_state->runningThread != std::this_thread::get_id())
        m_state->idle.wait(lock, [&] { return m_state->runningId != m_id; });
    lock.unlock();
    m_state.reset();
    m_id = 0;
}
