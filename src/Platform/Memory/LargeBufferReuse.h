#pragma once

#include <cstddef>

// How the process keeps the memory of large buffers it has freed. Pictures, rendered pages
// and decoded frames are made and dropped many times over; by default the C library hands
// each one back to the system and the next one is fresh memory, which the system must
// fault in and clear page by page. Keeping them lets the next buffer of that size reuse the
// same pages. Applied when the library is loaded, before any work starts.
namespace LargeBufferReuse {
// Blocks up to this size come from the reusable heap instead of their own mapping.
constexpr std::size_t kMappedFrom = std::size_t(32) * 1024 * 1024;
// Free memory at the heap's end is given back only beyond this much.
constexpr std::size_t kKeptFree = std::size_t(64) * 1024 * 1024;

// Threads share this many heaps. Each heap keeps its own freed buffers, so with one heap for
// every decoding thread (the C library's default) the same picture-sized buffers are kept
// many times over; shared heaps reuse one another's.
constexpr int kHeaps = 2;

// Applies the three limits; true when the C library took them all.
bool apply();

// Hands the freed memory every thread keeps for reuse back to the system. A decode whose
// buffers are tens of megabytes calls it before it starts, so its buffers are not stacked on
// what other work keeps, and when it ends, so its own are not kept. True when memory was
// handed back.
bool releaseFreed();
} // namespace LargeBufferReuse
