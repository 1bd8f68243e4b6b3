#include "Platform/Memory/LargeBufferReuse.h"

#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Bytes of the process that are in memory now.
long residentBytes()
{
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
    std::fclose(statm);
    return read ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// Makes, fills and drops a buffer the size of a rendered page.
unsigned char fillAndDrop(std::size_t bytes, unsigned char value)
{
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[bytes]);
    std::memset(buffer.get(), value, bytes);
    // Keeps the compiler from leaving out the buffer it can see is dropped unread.
    asm volatile("" : : "r"(buffer.get()) : "memory");
    return buffer[bytes / 2];
}

// One page's work: the drawn page and its copy on white are alive together, then both go.
unsigned char onePage(std::size_t bytes, unsigned char value)
{
    std::unique_ptr<unsigned char[]> drawn(new unsigned char[bytes]);
    std::memset(drawn.get(), value, bytes);
    asm volatile("" : : "r"(drawn.get()) : "memory");
    return static_cast<unsigned char>(fillAndDrop(bytes, value) + drawn[bytes / 2]);
}
} // namespace

// Buffers made again after the last ones were dropped reuse their pages instead of faulting
// fresh memory in: ten pages of two 8 MiB pictures each cost less than one picture of faults.
TEST(LargeBufferReuse, BuffersMadeAgainReuseTheFreedPages)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer has its own allocator, which the C library's limits do not reach";
#endif
    constexpr std::size_t bytes = std::size_t(8) * 1024 * 1024;
    const long pagesPerRound = long(bytes / 4096);
    unsigned sum = onePage(bytes, 1); // the first page may fault its pages in
    const long before = minorFaults();
    for (int round = 0; round < 10; ++round)
        sum += onePage(bytes, static_cast<unsigned char>(round));
    const long faults = minorFaults() - before;
    EXPECT_EQ(sum, 2u * (1u + 45u));
    EXPECT_LT(faults, pagesPerRound) << faults << " page faults over ten rounds";
    // The library already applied the limits when it was loaded; applying them again is harmless.
    EXPECT_TRUE(LargeBufferReuse::apply());
}

// Freed buffers stay in memory for reuse until releaseFreed hands them back to the system.
TEST(LargeBufferReuse, ReleaseFreedHandsKeptBuffersBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer has its own allocator, which the C library's limits do not reach";
#endif
    constexpr std::size_t bytes = std::size_t(8) * 1024 * 1024;
    constexpr long total = long(6 * bytes);
    {
        std::vector<std::unique_ptr<unsigned char[]>> buffers;
        for (int i = 0; i < 6; ++i) {
            buffers.emplace_back(new unsigned char[bytes]);
            std::memset(buffers.back().get(), i + 1, bytes);
            asm volatile("" : : "r"(buffers.back().get()) : "memory");
        }
    }
    const long kept = residentBytes();
    ASSERT_GT(kept, 0);
    EXPECT_TRUE(LargeBufferReuse::releaseFreed());
    const long released = kept - residentBytes();
    EXPECT_GT(released, total * 3 / 4) << released << " bytes handed back of " << total;
}

// Threads that each drop a picture-sized buffer in turn reuse one another's memory, as a pool
// of decoding threads does: six threads, one buffer each, keep at most a heap's worth apiece,
// not six buffers.
TEST(LargeBufferReuse, ThreadsShareTheirFreedBuffers)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer has its own allocator, which the C library's limits do not reach";
#endif
    constexpr std::size_t bytes = std::size_t(16) * 1024 * 1024;
    constexpr int threadCount = 6;
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int turn = -1;
    long before = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&, i] {
            std::unique_lock lock(mutex);
            // A first allocation ties the thread to its heap while all of them are alive.
            std::unique_ptr<unsigned char[]> small(new unsigned char[64]);
            ++started;
            changed.notify_all();
            changed.wait(lock, [&] { return turn == i; });
            fillAndDrop(bytes, static_cast<unsigned char>(i + 1));
            ++turn;
            changed.notify_all();
            changed.wait(lock, [&] { return turn == threadCount; });
        });
    }
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started == threadCount; });
        before = residentBytes();
        turn = 0;
        changed.notify_all();
    }
    for (std::thread& thread : threads)
        thread.join();
    const long grown = residentBytes() - before;
    EXPECT_LT(grown, long(LargeBufferReuse::kHeaps + 1) * long(bytes))
        << grown << " bytes kept by " << threadCount << " threads";
}
