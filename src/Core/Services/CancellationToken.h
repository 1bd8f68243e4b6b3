#pragma once

#include <QtGlobal>

#include <exception>
#include <functional>
#include <memory>

// A request to stop, shared between whoever starts a piece of work and the work itself.
// The work checks `isCancelled()` between its steps; a wait that cannot check (a pending
// image request, say) registers a handler that runs once, on the cancelling thread, the
// moment `cancel()` is called, or at once when the token was cancelled already. Copies
// share one state. A default token can be cancelled like any other.
class CancellationToken {
public:
    CancellationToken();

    void cancel() const;
    bool isCancelled() const;
    // Throws OperationCancelled when cancelled.
    void throwIfCancelled() const;

    // Keeps a handler registered while it lives; destroying it unregisters the handler and
    // waits for a run of it that is under way on another thread to end.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&&) noexcept;
        Registration& operator=(Registration&&) noexcept;
        ~Registration();
        void reset();

    private:
        friend class CancellationToken;
        struct State;
        std::shared_ptr<State> m_state;
        quint64 m_id = 0;
    };

    [[nodiscard]] Registration onCancel(std::function<void()> handler) const;

private:
    std::shared_ptr<Registration::State> m_state;
};

// Thrown by work that stopped because its token was cancelled. Callers treat it as a quiet end.
class OperationCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "operation cancelled"; }
};
