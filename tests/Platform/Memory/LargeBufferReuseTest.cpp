#include "Platform/Memory/LargeBufferReuse.h"

#include <cstring>
#include <memory>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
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
