/*
 * Checks cancellation handlers from registration to removal: a handler runs once however often
 * cancel is called, at once if the token is already cancelled, and not at all after its
 * registration has gone. Copies of a token share the cancelled state.
 */
#include "Core/Services/CancellationToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(CancellationTokenTest, HandlersRunOnceWhenCancelledOrAtOnceWhenAlreadyCancelled)
{
    CancellationToken token;
    int runs = 0;
    auto registration = token.onCancel([&] { ++runs; });
    EXPECT_FALSE(token.isCancelled());
    EXPECT_NO_THROW(token.throwIfCancelled());
    token.cancel();
    token.cancel();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(token.isCancelled());
    EXPECT_THROW(token.throwIfCancelled(), OperationCancelled);

    int late = 0;
    auto lateRegistration = token.onCancel([&] { ++late; });
    EXPECT_EQ(late, 1);
}

TEST(CancellationTokenTest, CopiesShareOneStateAndAResetRegistrationNeverRuns)
{
    CancellationToken token;
    const CancellationToken copy = token;
    int runs = 0;
    {
        // The registration ends with this block, before the cancel below, so the handler must not
        // run.
        auto registration = token.onCancel([&] { ++runs; });
    }
    copy.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(runs, 0);
}

TEST(CancellationTokenTest, UnregisteringWaitsForAHandlerRunningOnAnotherThread)
{
    // The outcome depends on thread timing, so the race is repeated to give both orders a chance.
    for (int round = 0; round < 50; ++round) {
        CancellationToken token;
        std::atomic_bool inHandler{false};
        std::atomic_bool handlerDone{false};
        auto registration = token.onCancel([&] {
            inHandler = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            handlerDone = true;
        });
        std::thread canceller([&] { token.cancel(); });
        // Leaves the loop when either flag shows, so the reset below can come before, during or
        // after the handler.
        while (!inHandler && !token.isCancelled())
            std::this_thread::yield();
        registration.reset();
        // Either the handler never started, or reset waited for it to end.
        EXPECT_TRUE(!inHandler || handlerDone);
        canceller.join();
    }
}
