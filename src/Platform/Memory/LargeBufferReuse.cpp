#include "Platform/Memory/LargeBufferReuse.h"

#include <malloc.h>

bool LargeBufferReuse::apply()
{
    // 32 MiB is the largest mapping threshold the C library accepts on 64-bit systems.
    const bool mapped = mallopt(M_MMAP_THRESHOLD, int(kMappedFrom)) == 1;
    const bool kept = mallopt(M_TRIM_THRESHOLD, int(kKeptFree)) == 1;
    return mapped && kept;
}

namespace {
// Every program of the project links this library, so the app, its tests and its benchmarks
// all run with the same memory behaviour.
const bool largeBufferReuseApplied = LargeBufferReuse::apply();
} // namespace
