#include "Platform/Memory/LargeBufferReuse.h"

#include <malloc.h>

bool LargeBufferReuse::apply()
{
    // 32 MiB is the largest mapping threshold the C library accepts on 64-bit systems.
    const bool mapped = mallopt(M_MMAP_THRESHOLD, int(kMappedFrom)) == 1;
    const bool kept = mallopt(M_TRIM_THRESHOLD, int(kKeptFree)) == 1;
    // Takes effect for heaps made from now on: applied before any thread starts.
    const bool shared = mallopt(M_ARENA_MAX, kHeaps) == 1;
    return mapped && kept && shared;
}

bool LargeBufferReuse::releaseFreed()
{
    // Walks every thread's arena, not only the caller's.
    return malloc_trim(0) == 1;
}

namespace {
// Every program of the project links this library, so the app, its tests and its benchmarks
// all run with the same memory behaviour.
const bool largeBufferReuseApplied = LargeBufferReuse::apply();
} // namespace
