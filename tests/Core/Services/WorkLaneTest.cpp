#include "Core/Services/WorkLane.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

// Pieces started on their threads in the reverse of the order they were asked for still run in
// that order, one at a time; a piece that throws lets the next one go.
TEST(WorkLaneTest, PiecesRunInTheOrderAskedWhateverThreadTakesThemFirst)
{
    constexpr int kPieces = 6;
    auto lane = std::make_shared<WorkLane>();
    std::mutex mutex;
    std::vector<int> ran;
    int running = 0;
    bool overlapped = false;
    std::vector<std::function<void()>> pieces;
    for (int i = 0; i < kPieces; ++i) {
        pieces.push_back(WorkLane::ordered(lane, [&, i] {
            {
                std::lock_guard lock(mutex);
                overlapped = overlapped || running > 0;
                ++running;
                ran.push_back(i);
            }
            std::this_thread::yield();
            {
                std::lock_guard lock(mutex);
                --running;
            }
            if (i == 2)
                throw std::runtime_error("a piece that fails");
        }));
    }
    std::vector<std::thread> threads;
    for (int i = kPieces - 1; i >= 0; --i)
        threads.emplace_back([&pieces, i] {
            try {
                pieces[i]();
            } catch (const std::runtime_error&) {
            }
        });
    lane->waitUntilIdle();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(overlapped) << "two pieces ran at once";
}
