/*
 * Checks that a gate lets exactly one final answer of an image request resume the waiting code,
 * whether answers come one after another or from several threads at once.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryThumbnailRequestGate.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(PhotoLibraryThumbnailRequestGate, DegradedResultsNeverResumeAndOnlyTheFirstFinalDoes)
{
    PhotoLibraryThumbnailRequestGate gate;
    PhotoImageResult degraded;
    degraded.isDegraded = true;
    EXPECT_FALSE(gate.shouldResume(degraded));
    EXPECT_FALSE(gate.shouldResume(degraded));
    EXPECT_FALSE(gate.hasResumed());

    // A final answer without an image (an error or a cancellation) still ends the wait.
    PhotoImageResult cancelled;
    cancelled.isCancelled = true;
    EXPECT_TRUE(gate.shouldResume(cancelled));
    EXPECT_TRUE(gate.hasResumed());

    PhotoImageResult finalResult;
    finalResult.image = QImage(4, 4, QImage::Format_RGB32);
    EXPECT_FALSE(gate.shouldResume(finalResult));
    EXPECT_FALSE(gate.shouldResume(degraded));
}

TEST(PhotoLibraryThumbnailRequestGate, LetsOneOfManyConcurrentFinalsThrough)
{
    // A race may not show in a single run, so fifty rounds each race eight threads on a fresh
    // gate. The counter is atomic because the threads share it, and joining them first makes the
    // read below complete.
    for (int round = 0; round < 50; ++round) {
        PhotoLibraryThumbnailRequestGate gate;
        std::atomic<int> resumed = 0;
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&] {
                if (gate.shouldResume(false))
                    ++resumed;
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(resumed.load(), 1);
    }
}
