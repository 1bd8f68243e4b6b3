#pragma once

#include <functional>

// Runs `work` in a child process whose files may not grow past `maxBytes` (SIGXFSZ ignored,
// so a write past the limit fails with EFBIG the way it does on a full disk) and returns the
// child's exit code: what `work` returned, or -1 when the child died. `work` must not touch
// gtest; it reports through its return value.
int runWithFileSizeLimit(long long maxBytes, const std::function<int()>& work);
